/*
 * Checks how a shell command is turned into a short text for display. literalWords() splits a
 * command into words and gives no list when a shell would do more than split it. summary() shows a
 * fixed text for such commands and shortens others to program name and arguments.
 */
#include "core/text/CommandPresentation.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList words(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* word : list) {
        result.append(utf8(word));
    }
    return result;
}

} // namespace

TEST(CommandPresentation, LiteralWords_QuotesEscapesAndStops)
{
    // No value differs from an empty list: blanks alone give a list without words, while an
    // operator, an expansion or an open quote gives no list.
    const std::optional<QStringList> none;
    // Inside single quotes a backslash stays; elsewhere it goes and the next character is taken as
    // it is, so \c becomes c even in double quotes. A newline is refused outside quotes but kept
    // within them. The literal with U+3000 is split because its hex escape would otherwise take in
    // the b.
    const struct
    {
        const char* command;
        std::optional<QStringList> expected;
    } cases[] = {
        {"", QStringList()},
        {" \t ", QStringList()},
        {"a  b\tc", words({"a", "b", "c"})},
        {"a\xE3\x80\x80" "b", words({"a", "b"})}, // U+3000 is white space too
        {"python3 'my script.py'", words({"python3", "my script.py"})},
        {"a \"b 'c' d\"", words({"a", "b 'c' d"})},
        {"x\"\"y", words({"xy"})},
        {"\"\"", words({""})},
        {"a '' b", words({"a", "", "b"})},
        {"echo 'a\\b'", words({"echo", "a\\b"})},
        {"echo \"a\\\"b\\c\"", words({"echo", "a\"bc"})},
        {"echo a\\ b", words({"echo", "a b"})},
        {"echo \\|", words({"echo", "|"})},
        {"echo '$HOME | x'", words({"echo", "$HOME | x"})},
        {"echo \"a\nb\"", words({"echo", "a\nb"})},
        {"npm run dev && open .", none},
        {"a|b", none},
        {"a;b", none},
        {"a > out", none},
        {"echo `date`", none},
        {"echo $HOME", none},
        {"a\nb", none},
        {"echo \"open", none},
        {"echo 'open", none},
        {"run.sh \\", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(CommandPresentation::literalWords(utf8(c.command)), c.expected);
    }
}

TEST(CommandPresentation, Summary_ProgramNameAndArguments)
{
    const QString shell = utf8("カスタムシェルコマンド · 「技術情報」を開いて確認");
    const QString launch = utf8("カスタム起動コマンド · 「技術情報」を開いて確認");
    EXPECT_EQ(CommandPresentation::customShellCommandText(), shell);
    EXPECT_EQ(CommandPresentation::customLaunchCommandText(), launch);
    // The shell text stands for a command that yields no words, the launch text for one that
    // splits but has no usable program name, such as env followed by an option. Assignments are
    // skipped only after env; without it, FOO=1 counts as the program. A path is cut to its last
    // part, so tools/bin/ becomes bin, while / remains.
    const struct
    {
        const char* command;
        QString expected;
    } cases[] = {
        {"/usr/local/bin/node server.js --port 8080", utf8("node server.js --port 8080")},
        {"/usr/bin/env PORT=3000 NODE_ENV=production /opt/app/bin/run", utf8("run")},
        {"env A=1 _B2=x /bin/ls -l", utf8("ls -l")},
        {"env 1A=1 x", utf8("1A=1 x")}, // not an assignment, so it is the program
        {"env -i /bin/sh", launch},
        {"env FOO=1", launch},
        {"env", launch},
        {"--verbose", launch},
        {"FOO=1 ./start.sh", utf8("FOO=1 ./start.sh")},
        {"python3 'my script.py'", utf8("python3 my script.py")},
        {"'/opt/my app/run' --x", utf8("run --x")},
        {"echo 'a\\b'", utf8("echo a\\b")},
        {"echo a\\ b", utf8("echo a b")},
        {"tools/bin/ --help", utf8("bin --help")},
        {"/", utf8("/")},
        {"// x", utf8("/ x")},
        {"'' x", launch}, // an empty program name shows nothing useful
        {"npm run dev && open .", shell},
        {"echo \"never closed", shell},
        {"run.sh \\", shell},
        {"", shell},
        {"   ", shell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(CommandPresentation::summary(utf8(c.command)), c.expected);
    }
}

/*
 * Turns a command line into a short label for display. The text is first split into words by a
 * small quote-aware scanner, which gives up on shell operators and unfinished quoting. The label
 * then drops a leading env with its assignments and shortens the program's path to its last part.
 * When no plain program name can be found, one of two fixed Japanese hints is shown instead.
 */
#include "core/text/CommandPresentation.h"

namespace velmora {

namespace {

bool isShellOperator(QChar c)
{
    switch (c.unicode()) {
    case u'|':
    case u'&':
    case u';':
    case u'<':
    case u'>':
    case u'`':
    case u'$':
    case u'\n':
        return true;
    default:
        return false;
    }
}

bool isAsciiLetterOrUnderscore(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

/** NAME=value, with NAME matching [A-Za-z_][A-Za-z0-9_]*. */
bool isAssignment(const QString& word)
{
    if (word.isEmpty() || !isAsciiLetterOrUnderscore(word.front())) {
        return false;
    }
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word[i];
        // Reached only after a valid first character, so "=x" is no assignment while "FOO=" is one
        // with an empty value.
        if (c == u'=') {
            return true;
        }
        if (!isAsciiLetterOrUnderscore(c) && !(c >= u'0' && c <= u'9')) {
            return false;
        }
    }
    return false;
}

/** The part after the last "/", trailing slashes ignored; "/" (or "//") stays "/". */
QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/') {
        --end;
    }
    if (end == 0) {
        return path.isEmpty() ? QString() : QStringLiteral("/");
    }
    // For "/usr/bin/" `end` is 8 and the slash is found at 4, which leaves "bin". Without a slash
    // the index is -1 and the slice starts at 0.
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.sliced(slash + 1, end - slash - 1);
}

} // namespace

QString CommandPresentation::customShellCommandText()
{
    return QStringLiteral("カスタムシェルコマンド · 「技術情報」を開いて確認");
}

QString CommandPresentation::customLaunchCommandText()
{
    return QStringLiteral("カスタム起動コマンド · 「技術情報」を開いて確認");
}

// Gives nothing for text it can't split, but an empty list for an empty or blank command;
// summary() treats both alike.
std::optional<QStringList> CommandPresentation::literalWords(const QString& command)
{
    QStringList words;
    QString word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty.
    bool started = false;
    // A null character means that no quote is open.
    QChar openQuote;
    bool escaping = false;
    for (QChar c : command) {
        // Handled before everything else, so an escaped quote, blank or operator is taken as an
        // ordinary character.
        if (escaping) {
            word.append(c);
            started = true;
            escaping = false;
        } else if (c == u'\\' && openQuote != u'\'') {
            // Inside double quotes a backslash escapes any next character, not only the shell's few.
            escaping = true;
            started = true;
        } else if (!openQuote.isNull()) {
            if (c == openQuote) {
                openQuote = QChar();
            } else {
                word.append(c);
            }
            started = true;
        } else if (c == u'\'' || c == u'"') {
            openQuote = c;
            started = true;
        } else if (isShellOperator(c)) {
            return std::nullopt; // checked before the blank rule: a line feed ends a word list
        } else if (c.isSpace()) {
            if (started) {
                words.append(word);
                word.clear();
                started = false;
            }
        } else {
            word.append(c);
            started = true;
        }
    }
    // An open quote or a trailing backslash means the last word is incomplete.
    if (!openQuote.isNull() || escaping) {
        return std::nullopt;
    }
    if (started) {
        words.append(word);
    }
    return words;
}

QString CommandPresentation::summary(const QString& command)
{
    std::optional<QStringList> words = literalWords(command);
    if (!words || words->isEmpty()) {
        return customShellCommandText();
    }
    // "env FOO=1 /usr/bin/python x.py" ends as "python x.py". An option after env is not skipped,
    // so "env -i python" gets the launch hint below.
    if (words->front() == u"/usr/bin/env" || words->front() == u"env") {
        words->removeFirst();
        while (!words->isEmpty() && isAssignment(words->front())) {
            words->removeFirst();
        }
    }
    // An empty first word ('' at the start) names no program, so it gets the same hint as a missing one.
    if (words->isEmpty() || words->front().isEmpty() || words->front().startsWith(u'-')) {
        return customLaunchCommandText();
    }
    // Only the program is shortened; arguments keep their paths. Joining with blanks loses the
    // quoting, so the result is for display and can't be split back reliably.
    words->front() = lastPathComponent(words->front());
    return words->join(u' ');
}

} // namespace velmora

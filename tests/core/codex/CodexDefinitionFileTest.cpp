/*
 * Checks the reading and editing of automation.toml files, which are handled line by line and not
 * by a full TOML parser. The line reader yields raw values by key, the decoders turn a raw value
 * into a string, list or integer, and parseAutomation() combines both with defaults and the run
 * folders beside the file. A value that cannot be decoded falls back quietly, while a file that
 * cannot be read gives no automation and an error. The editor works on the text itself, so
 * everything outside the one line it sets stays as it was.
 */
#include "core/codex/CodexDefinitionFile.h"
#include "core/files/Utf8File.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

using namespace velmora;

namespace {

std::optional<QString> opt(const char* raw)
{
    // Null stands for a key that is absent, and "" for a key present with nothing after its equals
    // sign. The decoders treat the two differently.
    return raw ? std::optional<QString>(QString::fromUtf8(raw)) : std::nullopt;
}

} // namespace

TEST(CodexDefinitionFile, LineReaderQuirks)
{
    const QString text = QString::fromUtf8(
        "# comment = ignored\n"
        "id = \"first\"\n"
        "id = \"second\"\n" // last duplicate wins
        "status = \"ACTIVE\"\n"
        "\u00a0\tprompt\u3000=\u3000\"hi\" # note\u00a0\n" // blanks include NBSP and ideographic space
        "name =\n"                                         // empty value
        "crlf = value\r\n"                                 // CR before LF is part of the line end
        "vt = a\v\n"                                       // other line ends are not blanks
        "no equals sign here\n"
        "= orphan\n"
        "\"quoted.key\" = 1\n"
        "cwds = [\n" // only the first line of a multi-line value
        "  \"/a\",\n"
        "model = \"m\" = x\n"
        "[section]\n"
        "status = 'PAUSED'\n"); // sections are not understood
    // Values are stored raw, with quotes and trailing comments, because decoding comes later. A
    // line is cut at its first equals sign, so model keeps "= x" in its value. Lines without one,
    // such as "[section]" and the array's second line, add nothing, which is why the later
    // 'PAUSED' replaces the top-level status.
    const QHash<QString, QString> expected{
        {QStringLiteral("id"), QStringLiteral("\"second\"")},
        {QStringLiteral("status"), QStringLiteral("'PAUSED'")},
        {QStringLiteral("prompt"), QString::fromUtf8("\"hi\" # note")},
        {QStringLiteral("name"), QString()},
        {QStringLiteral("crlf"), QStringLiteral("value")},
        {QStringLiteral("vt"), QStringLiteral("a\v")},
        {QString(), QStringLiteral("orphan")},
        {QStringLiteral("\"quoted.key\""), QStringLiteral("1")},
        {QStringLiteral("cwds"), QStringLiteral("[")},
        {QStringLiteral("model"), QStringLiteral("\"m\" = x")},
    };
    EXPECT_EQ(CodexDefinitionFile::parseTopLevelTOML(text), expected);
}

TEST(CodexDefinitionFile, ValueDecoders)
{
    // A value that is one complete JSON string is decoded, and anything else comes back unchanged,
    // so "\"x\" # comment" keeps its quotes and comment. A bare null means no value, while a
    // quoted "null" is ordinary text. An empty raw value gives an empty string, not an absent one.
    const struct
    {
        const char* raw;
        std::optional<QString> string;
    } strings[] = {
        {nullptr, std::nullopt},
        {"null", std::nullopt},
        {"\"null\"", QStringLiteral("null")},
        {"'ACTIVE'", QStringLiteral("'ACTIVE'")},
        {"\"two\\nlines \\u00e9\"", QString::fromUtf8("two\nlines é")},
        {"\"x\" # comment", QStringLiteral("\"x\" # comment")},
        {"\"x\"\r", QStringLiteral("x")}, // JSON white space after the string is allowed
        {"\"a\", \"b\"", QStringLiteral("\"a\", \"b\"")},
        {"\"unterminated", QStringLiteral("\"unterminated")},
        {"\"\"", QString()},
        {"", QString()},
        {"plain words", QStringLiteral("plain words")},
    };
    for (const auto& c : strings) {
        EXPECT_EQ(CodexDefinitionFile::string(opt(c.raw)), c.string) << (c.raw ? c.raw : "(none)");
    }

    // A list is all or nothing: with [\"/a\", 1] the valid first entry is dropped too. The lone
    // "[" is what the line reader leaves of an array spread over several lines, so such an array
    // reads as empty.
    const struct
    {
        const char* raw;
        QStringList list;
    } arrays[] = {
        {"[\"/a\", \"/b c\"]", {QStringLiteral("/a"), QStringLiteral("/b c")}},
        {"[]", {}},
        {"['/a']", {}},
        {"[\"/a\",]", {}},
        {"[\"/a\", 1]", {}},
        {"[", {}},
        {"\"/a\"", {}},
        {"null", {}},
        {nullptr, {}},
    };
    for (const auto& c : arrays) {
        EXPECT_EQ(CodexDefinitionFile::stringArray(opt(c.raw)), c.list) << (c.raw ? c.raw : "(none)");
    }

    // Blanks around the number and a plus sign are accepted. Both ends of the 64-bit range are
    // read exactly, and one past the maximum gives no value instead of wrapping round. Quotes,
    // underscores and decimals are refused.
    const struct
    {
        const char* raw;
        std::optional<qint64> value;
    } integers[] = {
        {"1700000000000", 1'700'000'000'000},
        {" +5\r", 5},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
        {"\"1700000000000\"", std::nullopt},
        {"1_000", std::nullopt},
        {"1.0", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : integers) {
        EXPECT_EQ(CodexDefinitionFile::int64(opt(c.raw)), c.value) << (c.raw ? c.raw : "(none)");
    }
}

TEST(CodexDefinitionFile, ParseAutomationFillsFieldsAndDefaults)
{
    QTemporaryDir dir;
    // The folder is called "daily-report" and the id "daily", so the checks can tell a value read
    // from the file from the folder-name fallback.
    const QString full = dir.filePath(QStringLiteral("daily-report/automation.toml"));
    // The file starts with a UTF-8 byte order mark. Left in the text it would become part of the
    // first key, and id would not be found.
    test::writeFile(full, "\xEF\xBB\xBF"
                          "id = \"daily\"\n"
                          "kind = \"heartbeat\"\n"
                          "name = \"Daily report\"\n"
                          "prompt = \"Summarise\\nthe day\"\n"
                          "status = \"PAUSED\"\n"
                          "rrule = \"FREQ=DAILY;BYHOUR=9\"\n"
                          "model = \"gpt-5\"\n"
                          "reasoning_effort = \"high\"\n"
                          "execution_environment = \"local\"\n"
                          "cwds = [\"/src/app\", \"/src/lib\"]\n"
                          "created_at = 1700000000000\n"
                          "updated_at = 1700000001000\n");
    // A run folder next to the definition: its exit file must turn up below as the one run,
    // successful and with "exit" as its detail.
    test::writeFile(dir.filePath(QStringLiteral("daily-report/run-2024-05-01/exit")), "exit=0");

    QString error;
    const std::optional<CodexAutomation> a = CodexDefinitionFile::parseAutomation(full, QTimeZone::utc(), &error);
    ASSERT_TRUE(a) << error.toStdString();
    EXPECT_EQ(a->id, QStringLiteral("daily"));
    EXPECT_EQ(a->kind, QStringLiteral("heartbeat"));
    EXPECT_EQ(a->name, QStringLiteral("Daily report"));
    EXPECT_EQ(a->prompt, QStringLiteral("Summarise\nthe day"));
    EXPECT_EQ(a->status, QStringLiteral("PAUSED"));
    EXPECT_EQ(a->rrule, QStringLiteral("FREQ=DAILY;BYHOUR=9"));
    EXPECT_EQ(a->model, QStringLiteral("gpt-5"));
    EXPECT_EQ(a->reasoningEffort, QStringLiteral("high"));
    EXPECT_EQ(a->executionEnvironment, QStringLiteral("local"));
    EXPECT_EQ(a->cwds, (QStringList{QStringLiteral("/src/app"), QStringLiteral("/src/lib")}));
    EXPECT_EQ(a->createdAtMS, 1'700'000'000'000);
    EXPECT_EQ(a->updatedAtMS, 1'700'000'001'000);
    EXPECT_EQ(a->filePath, full);
    EXPECT_EQ(a->databasePath, std::nullopt);
    ASSERT_EQ(a->runs.size(), 1);
    EXPECT_EQ(a->runs[0].outcome, CodexAutomationRunOutcome::Success);
    EXPECT_EQ(a->runs[0].detail, QStringLiteral("exit"));

    // This overload is given the definition's text, so the file written above plays no part in the
    // fields. The path still supplies the folder name, which stands in for both id and name when
    // their keys are absent.
    const CodexAutomation bare =
        CodexDefinitionFile::parseAutomation(full, QStringLiteral("model = null\n"), QTimeZone::utc());
    EXPECT_EQ(bare.id, QStringLiteral("daily-report"));
    EXPECT_EQ(bare.name, QStringLiteral("daily-report"));
    EXPECT_EQ(bare.kind, QStringLiteral("cron"));
    EXPECT_EQ(bare.status, QStringLiteral("ACTIVE"));
    EXPECT_EQ(bare.prompt, QString());
    EXPECT_EQ(bare.rrule, QString());
    EXPECT_EQ(bare.model, std::nullopt);
    EXPECT_TRUE(bare.cwds.isEmpty());
    EXPECT_EQ(bare.createdAtMS, std::nullopt);

    // A key that is present but empty does not count as absent, so name stays empty and is not
    // replaced by the folder name.
    const CodexAutomation emptyName =
        CodexDefinitionFile::parseAutomation(full, QStringLiteral("id = x\nname =\n"), QTimeZone::utc());
    EXPECT_EQ(emptyName.name, QString());
}

TEST(CodexDefinitionFile, UnreadableFilesReportTheirPath)
{
    QTemporaryDir dir;
    // The first three are not valid UTF-8: a lone Latin-1 byte, a three-byte character cut after
    // two bytes, and an encoded surrogate. They must be refused, not read with replacement
    // characters. The last is plain ASCII but one byte over the size limit.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"latin1", "name = \"caf\xe9\"\n"},
        {"truncated", "name = \"\xe6\x97"},
        {"surrogate", "name = \"\xed\xa0\x80\"\n"},
        {"huge", QByteArray(kMaxUtf8FileBytes + 1, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral("/automation.toml"));
        test::writeFile(path, c.bytes);
        QString error;
        EXPECT_FALSE(CodexDefinitionFile::parseAutomation(path, QTimeZone::utc(), &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }

    const QString folder = dir.filePath(QStringLiteral("folder/automation.toml"));
    // A directory with the definition's name exists as a path but cannot be read as a file, so it
    // must fail with an error too.
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_FALSE(CodexDefinitionFile::parseAutomation(folder, QTimeZone::utc(), &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_FALSE(CodexDefinitionFile::parseAutomation(dir.filePath(QStringLiteral("missing/automation.toml")),
                                                      QTimeZone::utc(), &error));

    // Opening a FIFO for reading would wait for a writer forever.
    const QString fifo = dir.filePath(QStringLiteral("fifo/automation.toml"));
    // mkfifo() does not create missing folders, so the parent has to exist first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fifo).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(CodexDefinitionFile::parseAutomation(fifo, QTimeZone::utc(), &error));
    // The variable was used by earlier calls, so looking for this path shows that the message is
    // about the FIFO.
    EXPECT_TRUE(error.contains(fifo)) << error.toStdString();
}

TEST(CodexDefinitionFile, SetTopLevelValueRewritesExactlyOneLine)
{
    // The value is written exactly as given, so a string has to bring its own quotes. The number
    // 99 in the last check goes in without any.
    const QString paused = QStringLiteral("\"PAUSED\"");
    // The first line with the key is replaced as a whole. If there is none, the new line goes
    // after the insertAfter line, or else at the end but before a final line feed, so "id = 1\n"
    // becomes "id = 1\nstatus = ...\n". Empty text counts as one empty line, which is why the
    // result there starts with a line feed. A replaced line keeps its CR, and an inserted one
    // takes over its anchor's.
    const struct
    {
        const char* name;
        const char* before;
        const char* key;
        const char* insertAfter;
        const char* after;
    } cases[] = {
        {"replace, final LF kept", "id = 1\nname = n\nstatus = \"ACTIVE\"\n", "status", "name",
         "id = 1\nname = n\nstatus = \"PAUSED\"\n"},
        {"insert after name, no final LF", "id = 1\nname = n\ncreated_at = 5", "status", "name",
         "id = 1\nname = n\nstatus = \"PAUSED\"\ncreated_at = 5"},
        {"append without name", "id = 1\n", "status", "name", "id = 1\nstatus = \"PAUSED\"\n"},
        {"indent and comment are lost", "  status = \"ACTIVE\" # on\nx = 1\n", "status", "name",
         "status = \"PAUSED\"\nx = 1\n"},
        {"key directly followed by =", "status=\"ACTIVE\"", "status", "name", "status = \"PAUSED\""},
        {"longer key does not match", "status_x = 1\n", "status", "name", "status_x = 1\nstatus = \"PAUSED\"\n"},
        {"tab before = does not match", "status\t= 1\n", "status", "name", "status\t= 1\nstatus = \"PAUSED\"\n"},
        {"first match only", "status = a\n[s]\nstatus = b\n", "status", "name",
         "status = \"PAUSED\"\n[s]\nstatus = b\n"},
        {"empty lines before the end stay", "name = n\n\n\n", "status", "name", "name = n\nstatus = \"PAUSED\"\n\n\n"},
        {"empty file", "", "status", "name", "\nstatus = \"PAUSED\""},
        {"just a line feed", "\n", "status", "name", "\nstatus = \"PAUSED\"\n"},
        // Only LF cuts lines: CRLF endings, VT, FF, NEL and U+2028 inside other lines survive byte for byte.
        {"CRLF replace keeps CR", "id = 1\r\nstatus = \"ACTIVE\"\r\nz = 2\r\n", "status", "name",
         "id = 1\r\nstatus = \"PAUSED\"\r\nz = 2\r\n"},
        {"CRLF insert follows the anchor's ending", "name = n\r\nx = 1\r\n", "status", "name",
         "name = n\r\nstatus = \"PAUSED\"\r\nx = 1\r\n"},
        {"other line ends untouched", "prompt = \"a\u2028b\u0085c\"\v\fq\rr\nstatus = 1\n", "status", "name",
         "prompt = \"a\u2028b\u0085c\"\v\fq\rr\nstatus = \"PAUSED\"\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexDefinitionFile::setTopLevelTOMLValue(QString::fromUtf8(c.before), QString::fromUtf8(c.key),
                                                            paused, QString::fromUtf8(c.insertAfter)),
                  QString::fromUtf8(c.after))
            << c.name;
    }
    // Here key and anchor are other names than in the table, which shows that neither "status" nor
    // "name" is built in. The text has no final line feed and must not gain one.
    EXPECT_EQ(CodexDefinitionFile::setTopLevelTOMLValue(QStringLiteral("created_at = 1\nname = n"),
                                                        QStringLiteral("updated_at"), QStringLiteral("99"),
                                                        QStringLiteral("created_at")),
              QStringLiteral("created_at = 1\nupdated_at = 99\nname = n"));
}

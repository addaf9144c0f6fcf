/*
 * Checks how a run's outcome is read from text and how a folder of dated runs becomes a list. The
 * first two tests hand strings straight to the outcome parser and the exit code scanner. The later
 * ones build real folders in a temporary directory and let loadRuns combine name, date and result
 * files. Its list is compared with the expected table by index, so the order of the runs is
 * checked along with their contents.
 */
#include "core/codex/CodexRunFolder.h"
#include "core/files/Utf8File.h"
#include "support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

// The rows fix which evidence wins. A failed status beats exit_code 0, a nonzero exit code beats
// "success: true", and exit code 0 beats the bare word "error". A bare word counts only when a
// line holds nothing else: "FAILED\n" is a failure, while "the job errored" says nothing.
TEST(CodexRunFolder, ParseRunOutcomeWeighsMarkersCodesAndWords)
{
    using O = CodexAutomationRunOutcome;
    const struct
    {
        const char* text;
        std::optional<O> outcome;
    } cases[] = {
        {R"({"status": "failed", "exit_code": 0})", O::Failure},
        {"status = failed", O::Failure},
        {"FAILED\n", O::Failure},
        {"  Errored\r\n", O::Failure},
        {"ok", O::Success},
        {"Completed\n", O::Success},
        {"success: true\nexit_code: 2", O::Failure},
        {"exit code: 1", O::Failure},
        {"exit_code=-1", O::Failure},
        {"exit=0", O::Success},
        {"exit:0\nerror", O::Success},
        {R"({"ok": 'true'})", O::Success},
        {"result = succeeded", O::Success},
        {"unsuccess:true", O::Success}, // markers are plain substrings
        {"running", std::nullopt},
        {"the job errored", std::nullopt},
        {"exit_code: 1-2", std::nullopt},
        {"exit_code: 99999999999999999999", std::nullopt},
        {"exit_code: \u0661", std::nullopt}, // a Unicode digit is a number but not an ASCII integer
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexRunFolder::parseRunOutcome(QString::fromUtf8(c.text)), c.outcome) << c.text;
    }
}

TEST(CodexRunFolder, ExitCodesFollowMarkerOrderThenPosition)
{
    // All exit_code: matches come first in text order (1, then 7), then exit: (-4), then exit=
    // (3), although exit=3 stands first in the text.
    EXPECT_EQ(CodexRunFolder::exitCodes(QStringLiteral("exit=3exit_code:1exit:-4exit_code:7")),
              (QList<qint64>{1, 7, -4, 3}));
    // A marker followed by "--1", by a lone "-" or by nothing is dropped, not read as 0.
    EXPECT_EQ(CodexRunFolder::exitCodes(QStringLiteral("exit:--1exit:-exit:")), QList<qint64>{});
    // A number outside the BMP ends the digits with it, so the whole run is not an integer.
    EXPECT_EQ(CodexRunFolder::exitCodes(QStringLiteral("exit:1") + QString::fromUcs4(U"\U0001D7CF")), QList<qint64>{});
}

TEST(CodexRunFolder, LoadRunsReadsDatedEntriesAndTheirResultFiles)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Run folders are not made beforehand for these files, so writeFile has to create missing
    // parents.
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        test::writeFile(root + u'/' + relative, bytes);
    };
    write(QStringLiteral("automation.toml"), "id = x\n");
    // Written before run-2024-05-01, so the ascending order expected below cannot come from the
    // order of creation.
    write(QStringLiteral("run-2024-05-02/status.json"), R"({"status":"failed"})");
    write(QStringLiteral("run-2024-05-02/output.log"), "log");
    // With no status file to read, a log alone is enough for Success.
    write(QStringLiteral("run-2024-05-01/output.log"), "just a log");
    write(QStringLiteral("run-2024-05-03"), "a file with a run name");
    QDir(root).mkpath(QStringLiteral("run-2024-05-04"));
    // Neither a hidden file nor a folder counts as a result, whatever its name, so this run stays
    // Unknown despite the "ok".
    write(QStringLiteral("run-2024-05-05/.status"), "ok");
    QDir(root).mkpath(QStringLiteral("run-2024-05-05/exit_folder"));
    // The name matches but "running" gives no outcome, so the run falls back to Success for having
    // an artifact.
    write(QStringLiteral("run-2024-05-06/RESULT.txt"), "running");
    // Bytes that are not UTF-8 make this file unreadable, so its FAILED is passed over, as is the
    // folder after it. The third name, c_Exit.TXT, matches regardless of case and its code 3
    // decides.
    write(QStringLiteral("run-2024-05-07/a_status"), "\xff\xfe not utf-8 FAILED");
    QDir(root).mkpath(QStringLiteral("run-2024-05-07/b_outcome_folder"));
    write(QStringLiteral("run-2024-05-07/c_Exit.TXT"), "exit code: 3");
    // The 14 bytes of text plus kMaxUtf8FileBytes spaces exceed the limit by 14, so the failure is
    // not seen and the file counts only as an artifact.
    write(QStringLiteral("run-2024-05-08/status.txt"),
          QByteArray("status: failed") + QByteArray(kMaxUtf8FileBytes, ' ')); // too big to read
    // Not runs: no date, impossible date, wrong case, hidden.
    write(QStringLiteral("run-latest/status"), "ok");
    write(QStringLiteral("run-2024-02-30/status"), "ok");
    write(QStringLiteral("Run-2024-05-09/status"), "ok");
    write(QStringLiteral(".run-2024-05-10/status"), "ok");
    // The name has to end with the date: one trailing space rules it out.
    write(QStringLiteral("run-2024-05-11 /status"), "ok");

    using O = CodexAutomationRunOutcome;
    const struct
    {
        const char* name;
        O outcome;
        QString detail;
    } expected[] = {
        {"run-2024-05-01", O::Success, CodexRunFolder::artifactFoundDetail()},
        {"run-2024-05-02", O::Failure, QStringLiteral("status.json")},
        {"run-2024-05-03", O::Unknown, CodexRunFolder::noResultDetail()},
        {"run-2024-05-04", O::Unknown, CodexRunFolder::noResultDetail()},
        {"run-2024-05-05", O::Unknown, CodexRunFolder::noResultDetail()},
        {"run-2024-05-06", O::Success, CodexRunFolder::artifactFoundDetail()},
        {"run-2024-05-07", O::Failure, QStringLiteral("c_Exit.TXT")},
        {"run-2024-05-08", O::Success, CodexRunFolder::artifactFoundDetail()},
    };
    const QTimeZone berlin("Europe/Berlin");
    const QList<CodexAutomationRun> runs = CodexRunFolder::loadRuns(root, berlin);
    // Fatal on a mismatch, because the loop uses the index of a run to read expected[i].
    ASSERT_EQ(runs.size(), std::size(expected));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        // Dropping the four characters of "run-" leaves a date such as 2024-05-01 for the ISO
        // parser.
        const QString name = QString::fromUtf8(e.name);
        EXPECT_EQ(runs[i].path, root + u'/' + name);
        // Midnight of the folder's day in the zone given, and carrying that zone.
        EXPECT_EQ(runs[i].date, QDate::fromString(name.mid(4), Qt::ISODate).startOfDay(berlin));
        // QDateTime equality compares instants, so equal dates alone would not prove that the zone
        // was kept.
        EXPECT_EQ(runs[i].date.timeZone(), berlin);
        EXPECT_EQ(runs[i].outcome, e.outcome);
        EXPECT_EQ(runs[i].detail, e.detail);
    }
}

// A missing path and a plain file both give an empty list, so callers cannot tell them from a
// folder without runs.
TEST(CodexRunFolder, UnlistableFolderGivesNoRuns)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CodexRunFolder::loadRuns(dir.filePath(QStringLiteral("missing")), QTimeZone::utc()).isEmpty());
    test::writeFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_TRUE(CodexRunFolder::loadRuns(dir.filePath(QStringLiteral("plain")), QTimeZone::utc()).isEmpty());
}

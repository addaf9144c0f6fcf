/*
 * Checks the texts, colours and selections behind the job inspector, the run log and the
 * automation inspector, largely through tables of input and expected result. Local helpers build
 * ExecutionLog, CronJob and CodexAutomationRun values in memory, and the tests pass them to the
 * static functions of the three figures types. Where a result depends on the current time, the
 * test passes a fixed one in, so the machine's date plays no part. Only the last test works on
 * disk: it writes definition files into a temporary home and reads them back.
 */
#include "core/present/jobdetail/AutomationInspectorFigures.h"
#include "core/present/jobdetail/JobInspectorFigures.h"
#include "core/present/jobdetail/RunLogFigures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone tokyo("Asia/Tokyo");

QDateTime at(int day, int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, msec), tokyo);
}

// Leaving out the seconds gives a log without a finish time, and leaving out the exit code one
// that counts as running; the two are independent. A negative duration is allowed and puts the
// finish before the start.
ExecutionLog run(const QDateTime& started, std::optional<double> seconds, std::optional<qint64> exit)
{
    ExecutionLog log;
    log.id = ExecutionLog::newId();
    log.startedAt = started;
    if (seconds) {
        log.finishedAt = started.addMSecs(qint64(*seconds * 1000));
    }
    log.exitCode = exit;
    return log;
}

CronJob inspectorJob(const QString& schedule, bool active)
{
    return CronJob::create(u"J"_s, u"backup"_s, schedule, u"true"_s, active, CronJob::JobType::Command, std::nullopt,
                           std::nullopt, CronJob::ExecutionPermission::Unrestricted, at(1, 0, 0));
}

} // namespace

// Series and average use the eight newest logs, turned to oldest first: the sum of 1 to 8 is 36,
// and 36 / 8 = 4.5. The counts take in all ten logs, whose exit code is 1 at i = 0, 3, 6 and 9, so
// 4 failures and 6 successes.
TEST(JobInspectorFigures, StatisticsCoverTheEightNewestFinishedRunsOldestFirst)
{
    // Newest first: ten finished runs of 1..10 s, the newest the shortest.
    QList<ExecutionLog> logs;
    for (int i = 0; i < 10; ++i) {
        logs.append(run(at(10, 12, 0).addSecs(-600 * i), i + 1, i % 3 == 0 ? 1 : 0));
    }
    EXPECT_EQ(JobInspectorFigures::durationSeries(logs), (QList<double>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(JobInspectorFigures::averageDurationText(logs), u"4.5s"_s);
    EXPECT_EQ(JobInspectorFigures::successCount(logs), 6);
    EXPECT_EQ(JobInspectorFigures::failureCount(logs), 4);
    EXPECT_EQ(JobInspectorFigures::previousRunText(logs, at(10, 12, 3)), u"3分前"_s);

    // The newest still runs: left out of the series and the counts, still the previous run.
    logs.first() = run(at(10, 12, 0), std::nullopt, std::nullopt);
    // Seven values and not eight: the list is cut to the eight newest logs first and the
    // unfinished one dropped afterwards, so the 9 s run does not move up to fill the place.
    EXPECT_EQ(JobInspectorFigures::durationSeries(logs), (QList<double>{8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(JobInspectorFigures::failureCount(logs), 3);
    EXPECT_EQ(JobInspectorFigures::previousRunText(logs, at(10, 12, 0, 30)), u"30秒前"_s);
    // A run that started after the last clock tick is as the shared text gives it.
    EXPECT_EQ(JobInspectorFigures::previousRunText(logs, at(10, 11, 59, 57)), u"-3秒前"_s);

    // A finish before the start counts as zero; nothing finished gives a dash.
    const QList<ExecutionLog> odd{run(at(10, 12, 0), -5, 0)};
    EXPECT_EQ(JobInspectorFigures::durationSeries(odd), QList<double>{0});
    EXPECT_EQ(JobInspectorFigures::averageDurationText({run(at(10, 12, 0), std::nullopt, std::nullopt)}), u"—"_s);
    EXPECT_EQ(JobInspectorFigures::previousRunText({}, at(10, 12, 0)), u"—"_s);
}

// Without a finish time the inspector shows a dash, while the run log gives no value at all, which
// its caller has to handle.
TEST(JobInspectorFigures, TheTwoDurationTextsSideBySide)
{
    const struct
    {
        std::optional<double> seconds;
        const char16_t* inspector;
        std::optional<QString> sheet;
    } cases[] = {
        {std::nullopt, u"—", std::nullopt},
        {-0.4, u"0ms", u"<1s"_s},
        {0.4, u"400ms", u"<1s"_s},
        {12.34, u"12.3s", u"12.3s"_s},
        {59.96, u"60.0s", u"60.0s"_s},
        {90, u"1分 30秒", u"1m 30s"_s},
        {119.6, u"1分 59秒", u"1m 59s"_s},
        {3725, u"62分 5秒", u"62m 5s"_s},
    };
    // The format is chosen from the unrounded time, so 59.96 s stays below a minute and then
    // rounds to 60.0s. From a minute on, fractions are cut, 119.6 giving 1 and 59, and minutes run
    // on past an hour: 3725 = 62 * 60 + 5.
    for (const auto& c : cases) {
        const ExecutionLog log = run(at(10, 12, 0), c.seconds, 0);
        EXPECT_EQ(JobInspectorFigures::durationText(log), QString::fromUtf16(c.inspector)) << c.seconds.value_or(-1);
        EXPECT_EQ(RunLogFigures::formattedDuration(log), c.sheet) << c.seconds.value_or(-1);
    }
}

// With 09:00 only 30 s ahead, today's run is still the first of the three. An inactive job, a
// minute out of range and a date that never comes each give an empty list, not an error.
TEST(JobInspectorFigures, UpcomingRunsFollowTheScheduleOfAnActiveJobOnly)
{
    const QDateTime now = at(10, 8, 59, 30);
    EXPECT_EQ(JobInspectorFigures::upcomingRuns(inspectorJob(u"0 9 * * *"_s, true), now, tokyo),
              (QList<QDateTime>{at(10, 9, 0), at(11, 9, 0), at(12, 9, 0)}));
    EXPECT_TRUE(JobInspectorFigures::upcomingRuns(inspectorJob(u"0 9 * * *"_s, false), now, tokyo).isEmpty());
    EXPECT_TRUE(JobInspectorFigures::upcomingRuns(inspectorJob(u"61 * * * *"_s, true), now, tokyo).isEmpty());
    // 30 February never comes: no run within the search window.
    EXPECT_TRUE(JobInspectorFigures::upcomingRuns(inspectorJob(u"0 0 30 2 *"_s, true), now, tokyo).isEmpty());
}

TEST(JobInspectorFigures, RunStatusTextsAndColours)
{
    const struct
    {
        std::optional<qint64> exit;
        ThemeColor dot;
        const char16_t* text;
        ThemeColor textColor;
        const char16_t* glyph;
    } cases[] = {
        {std::nullopt, ThemeColor::TextTertiary, u"実行中…", ThemeColor::TextTertiary, u"clock"},
        {0, ThemeColor::Success, u"終了コード 0", ThemeColor::TextTertiary, u"checkmark"},
        {2, ThemeColor::Danger, u"終了コード 2", ThemeColor::Danger, u"xmark"},
        {-1, ThemeColor::Danger, u"終了コード -1", ThemeColor::Danger, u"xmark"},
        {4294967296, ThemeColor::Danger, u"終了コード 4294967296", ThemeColor::Danger, u"xmark"},
    };
    // 4294967296 is 2 to the power of 32, so a code cut to 32 bits would become 0 and pass for
    // success. Exit code 0 also shows that dot and text are coloured apart: the dot is Success,
    // the text TextTertiary.
    for (const auto& c : cases) {
        const ExecutionLog log = run(at(10, 12, 0), c.exit ? std::optional<double>(1) : std::nullopt, c.exit);
        EXPECT_EQ(JobInspectorFigures::statusColor(log), c.dot);
        EXPECT_EQ(JobInspectorFigures::exitText(log), QString::fromUtf16(c.text));
        EXPECT_EQ(JobInspectorFigures::exitColor(log), c.textColor);
        EXPECT_EQ(RunLogFigures::statusGlyph(log), QString::fromUtf16(c.glyph));
    }
    EXPECT_EQ(RunLogFigures::exitColor(0), ThemeColor::TextSecondary);
    EXPECT_EQ(RunLogFigures::exitColor(137), ThemeColor::Danger);
    EXPECT_EQ(RunLogFigures::note(), u"テキストを選択してCtrl+Cを押すと、選択部分をコピーできます。"_s);
}

// One log is changed a field at a time, so the order of the steps matters. The error text set for
// the failure is still there when the code turns to 0 and then to none, and stdout must win both
// times.
TEST(RunLogFigures, StderrIsChosenOnlyForAFailureWithErrorOutput)
{
    ExecutionLog log = run(at(10, 12, 0), 1, 2);
    EXPECT_EQ(RunLogFigures::initialStream(log), LogStream::Stdout) << "a summary carries no output";
    log.stderr = QString();
    EXPECT_EQ(RunLogFigures::initialStream(log), LogStream::Stdout);
    log.stderr = u"boom"_s;
    EXPECT_EQ(RunLogFigures::initialStream(log), LogStream::Stderr);
    EXPECT_FALSE(RunLogFigures::switchesToStderr(LogStream::Stderr, log));
    log.exitCode = 0;
    EXPECT_EQ(RunLogFigures::initialStream(log), LogStream::Stdout);
    log.exitCode.reset();
    EXPECT_EQ(RunLogFigures::initialStream(log), LogStream::Stdout) << "a running job has no exit code yet";
}

namespace {

// An omitted detail differs from an empty one: without it runDetailText uses the last part of the
// path, while an empty string is given back as it is.
CodexAutomationRun codexRun(int day, CodexAutomationRunOutcome outcome, QString path,
                            std::optional<QString> detail = std::nullopt)
{
    return {at(day, 10, 0), outcome, std::move(path), std::move(detail)};
}

} // namespace

// Each run carries its number as the path, so the last ten, reversed, go from 12 down to 3, and
// the two stored first fall out.
TEST(AutomationInspectorFigures, RecentRunsAreTheLastTenStoredNewestFirst)
{
    CodexAutomation automation;
    for (int day = 1; day <= 12; ++day) {
        automation.runs.append(codexRun(day, CodexAutomationRunOutcome::Success, QString::number(day)));
    }
    // Stored order wins over dates: the last stored run comes first even when it is older.
    automation.runs.last().date = at(1, 0, 0);
    const QList<CodexAutomationRun> recent = AutomationInspectorFigures::recentRuns(automation);
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first().path, u"12"_s);
    EXPECT_EQ(recent.last().path, u"3"_s);
}

TEST(AutomationInspectorFigures, OutcomesRunTextsAndDates)
{
    const struct
    {
        CodexAutomationRunOutcome outcome;
        const char16_t* label;
        ThemeColor color;
    } outcomes[] = {
        {CodexAutomationRunOutcome::Success, u"成功", ThemeColor::Success},
        {CodexAutomationRunOutcome::PendingReview, u"確認待ち", ThemeColor::Info},
        {CodexAutomationRunOutcome::Failure, u"失敗", ThemeColor::Danger},
        {CodexAutomationRunOutcome::Unknown, u"不明", ThemeColor::Warn},
    };
    for (const auto& c : outcomes) {
        EXPECT_EQ(label(c.outcome), QString::fromUtf16(c.label));
        EXPECT_EQ(AutomationInspectorFigures::outcomeColor(c.outcome), c.color);
    }
    using F = AutomationInspectorFigures;
    EXPECT_EQ(F::runDetailText(codexRun(1, {}, u"/home/u/.codex/automations/a/run-2026-03-01"_s)), u"run-2026-03-01"_s);
    // A trailing slash is ignored, so the last part is still run-1; a value with no slash is taken
    // whole.
    EXPECT_EQ(F::runDetailText(codexRun(1, {}, u"/x/run-1/"_s)), u"run-1"_s);
    EXPECT_EQ(F::runDetailText(codexRun(1, {}, u"thread-7"_s)), u"thread-7"_s);
    EXPECT_EQ(F::runDetailText(codexRun(1, {}, u"/x/run-1"_s, QString())), QString()) << "an empty detail stays empty";
    EXPECT_EQ(F::runDetailText(codexRun(1, {}, u"/x/run-1"_s, u"Summary"_s)), u"Summary"_s);

    EXPECT_EQ(F::dateFromMS(std::nullopt), std::nullopt);
    EXPECT_EQ(F::dateFromMS(86'400'000), QDateTime(QDate(1970, 1, 2), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(F::dateFromMS(1500)->toMSecsSinceEpoch(), 1500) << "fractions of a second are kept";
}

TEST(AutomationInspectorFigures, SettingsRowsInOrderWithTheirPlaceholders)
{
    CodexAutomation automation;
    automation.status = u"active"_s;
    automation.rrule = u"FREQ=DAILY;BYHOUR=9;BYMINUTE=0"_s;
    automation.model = u"gpt"_s;
    automation.updatedAtMS = 86'400'000;
    const QDateTime now = at(10, 8, 0);
    using Row = AutomationInspectorFigures::Row;
    // A status in lower case still counts as active, so a next run is worked out: 09:00, an hour
    // after now. 86'400'000 ms is midnight UTC on 2 January 1970, which Tokyo, nine hours ahead,
    // shows as 09:00.
    EXPECT_EQ(AutomationInspectorFigures::settingsRows(automation, now, tokyo),
              (QList<Row>{{u"ID"_s, QString(), true},
                          {u"種類"_s, QString(), false},
                          {u"モデル"_s, u"gpt"_s, false},
                          {u"推論レベル"_s, u"-"_s, false},
                          {u"実行環境"_s, u"-"_s, false},
                          {u"RRULE"_s, automation.rrule, true},
                          {u"次回実行"_s, u"2026-03-10 09:00"_s, true},
                          {u"更新日時"_s, u"1970-01-02 09:00"_s, true},
                          {u"作業フォルダ"_s, u"-"_s, false}}));

    // Paused: no next run. Three folders: only the first is labelled.
    automation.status = u"PAUSED"_s;
    automation.rrule.clear();
    automation.cwds = {u"/a"_s, u"/b"_s, u"/c"_s};
    const QList<Row> rows = AutomationInspectorFigures::settingsRows(automation, now, tokyo);
    EXPECT_EQ(rows.at(5), (Row{u"RRULE"_s, u"-"_s, true}));
    EXPECT_EQ(rows.at(6), (Row{u"次回実行"_s, u"-"_s, true}));
    EXPECT_EQ(rows.mid(8), (QList<Row>{{u"作業フォルダ"_s, u"/a"_s, true}, {QString(), u"/b"_s, true},
                                       {QString(), u"/c"_s, true}}));
}

TEST(AutomationInspectorFigures, DefinitionIsReadOnlyFromASmallTomlFile)
{
    test::TempHome home;
    // Returns the path so that the table below can create its files while it is being built. The
    // QFile closes when it goes out of scope, which flushes the bytes before anything reads them.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QString good = write(u"automation.toml"_s, "name = \"日報\"\n");
    const QString fifo = home.filePath(u"pipe.toml"_s);
    // A plain open of a pipe for reading waits until a writer appears, and none does here, so a
    // reader that did not rule out pipes first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(home.path()).mkpath(u"folder.toml"_s);

    const struct
    {
        QString path;
        QString expected;
        const char* why;
    } cases[] = {
        {good, u"name = \"日報\"\n"_s, "UTF-8 text"},
        {write(u"bad.toml"_s, "name = \"caf\xe9\"\n"), QString(), "invalid bytes"},
        {home.filePath(u"missing.toml"_s), QString(), "missing"},
        {fifo, QString(), "a pipe would block the reader"},
        {home.filePath(u"folder.toml"_s), QString(), "a folder"},
        {write(u"codex-dev.db"_s, "SQLite format 3\0"), QString(), "the Codex database"},
        {write(u"upper.TOML"_s, "a = 1\n"), QString(), "the suffix is case-sensitive"},
        {write(u"large.toml"_s, QByteArray(1024 * 1024 + 1, 'a')), QString(), "over 1 MiB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutomationInspectorFigures::readDefinitionText(c.path), c.expected) << c.why;
    }
    // The limit is inclusive: exactly 1024 * 1024 = 1048576 bytes are read, and one byte more is
    // refused in the table above.
    EXPECT_EQ(AutomationInspectorFigures::readDefinitionText(write(u"edge.toml"_s, QByteArray(1024 * 1024, 'a'))).size(),
              1024 * 1024);

    CodexAutomation automation;
    automation.filePath = good;
    EXPECT_EQ(AutomationInspectorFigures::openDefinitionHelp(automation), u"automation.tomlをエディタで開く"_s);
    // The text follows from the path: a .toml is opened in an editor, the database shown in the
    // file manager. The test creates no such database, so the text does not depend on the file
    // being there.
    automation.filePath = u"/home/u/.codex/sqlite/codex-dev.db"_s;
    EXPECT_EQ(AutomationInspectorFigures::openDefinitionHelp(automation), u"codex-dev.dbをファイルマネージャで表示"_s);
}

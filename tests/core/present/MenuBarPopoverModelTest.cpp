/*
 * Checks the static functions that supply a tray popover with its sizes, header layout, counts,
 * next run, dots and texts. Three small helpers build the zone, jobs and logs, and the tests pass
 * them in together with the lookups keyed by job id. The current time and the zone are arguments
 * too, so no result depends on the machine's clock or local zone. Most tests walk a table of
 * inputs and expected results, with a trace label that names the row when a check fails.
 */
#include "core/present/tray/MenuBarPopoverModel.h"
#include "core/present/tray/MenuBarPopoverMetrics.h"

#include <gtest/gtest.h>

#include <limits>

// Dates are judged in Europe/Berlin: calendar days around the clock changes are 23 or 25 hours long.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using Model = MenuBarPopoverModel;

const QTimeZone& popoverBerlin()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. The name has to be found in the system's time zone data, since an unknown one
    // would give an invalid zone.
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

QDateTime localDateTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), popoverBerlin());
}

CronJob popoverJob(const QString& id, bool active = true)
{
    CronJob j;
    j.id = id;
    // The name differs from the id, so a test can tell which of the two a function returned.
    j.name = u"job " + id;
    j.schedule = QStringLiteral("* * * * *");
    j.isActive = active;
    return j;
}

ExecutionLog finished(const QString& jobId, std::optional<qint64> exitCode)
{
    ExecutionLog log = ExecutionLog::create(u"run-" + jobId, jobId, ExecutionLog::ExecutionTrigger::Scheduled,
                                            localDateTime(2026, 3, 2, 8, 0));
    // An empty value is stored as it is, which lets tests tell a log without an exit code from a
    // log with exit code 0.
    log.exitCode = exitCode;
    return log;
}

TEST(MenuBarPopoverMetrics, Height_FollowsJobCountUpToSixRows)
{
    // A row adds 50 and the content stops growing at six rows, while zero or fewer jobs get a
    // fixed 112. The full height is the content plus 96: two jobs give 100 and then 196. The
    // largest qsizetype must also end at 300, so the count has to be capped before it is
    // multiplied, or the product would overflow.
    const struct
    {
        qsizetype jobs;
        int content;
        int height;
    } cases[] = {
        {0, 112, 208}, {1, 50, 146}, {2, 100, 196}, {5, 250, 346}, {6, 300, 396}, {40, 300, 396}, {-1, 112, 208},
        {std::numeric_limits<qsizetype>::max(), 300, 396},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs);
        EXPECT_EQ(MenuBarPopoverMetrics::contentHeight(c.jobs), c.content);
        EXPECT_EQ(MenuBarPopoverMetrics::height(c.jobs), c.height);
    }
    EXPECT_EQ(MenuBarPopoverMetrics::width, 360);
}

TEST(MenuBarPopoverMetrics, HeaderFit_TitleTextGivesWayFirstThenTheWholeNextRun)
{
    // 328 pixels between the paddings; 10 between the items shown, none for an absent one.
    using Fit = MenuBarPopoverMetrics::HeaderFit;
    // The title's symbol and text count as one item, so four items have three gaps: 18 + 77 + 87 +
    // 82 + 34 + 30 = 328. In the fifth row, dropping only the title's text leaves 328 + 30, still
    // too wide. Dropping the next run instead gives 285 + 20 = 305, so the text can return. In the
    // last row that second attempt needs 310 + 20 = 330, so both go.
    const struct
    {
        const char* what;
        MenuBarPopoverMetrics::HeaderWidths widths; // title symbol, title text, badge, next run, counts
        // The first flag is for the title's text, the second for the next run.
        Fit fit;
    } cases[] = {
        {"everything, exactly full", {18, 77, 87, 82, 34}, {true, true}},
        {"one pixel over: the title's text goes", {18, 77, 87, 82, 35}, {false, true}},
        {"no badge: no spacing for it", {18, 77, 0, 148, 65}, {true, true}},
        {"no next run: no spacing for it", {18, 77, 148, 0, 65}, {true, true}},
        {"the next run goes whole, the title's text comes back", {18, 77, 140, 120, 50}, {true, false}},
        {"neither fits", {18, 77, 150, 100, 65}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MenuBarPopoverMetrics::headerFit(c.widths), c.fit);
    }
}

TEST(MenuBarPopoverModel, Counts_FailingNeedsActiveNotRunningAndANonZeroLastExit)
{
    const QList<CronJob> jobs{
        popoverJob(u"failed"_s),        // counts
        popoverJob(u"failedRunning"_s), // a new run is in progress: not counted
        popoverJob(u"failedPaused"_s, false),
        popoverJob(u"succeeded"_s),
        popoverJob(u"noExitCode"_s), // an absent exit code counts as 0
        popoverJob(u"noRecentRun"_s),
        popoverJob(u"zeroRunning"_s),  // a count of 0 is not running: counted
        popoverJob(u"negativeExit"_s), // counts
    };
    const QHash<QString, int> running{{u"failedRunning"_s, 1}, {u"zeroRunning"_s, 0}};
    const QHash<QString, ExecutionLog> last{
        {u"failed"_s, finished(u"failed"_s, 2)},
        {u"failedRunning"_s, finished(u"failedRunning"_s, 1)},
        {u"failedPaused"_s, finished(u"failedPaused"_s, 1)},
        {u"succeeded"_s, finished(u"succeeded"_s, 0)},
        {u"noExitCode"_s, finished(u"noExitCode"_s, std::nullopt)},
        {u"zeroRunning"_s, finished(u"zeroRunning"_s, 124)},
        {u"negativeExit"_s, finished(u"negativeExit"_s, -1)},
    };
    // The three are failed, zeroRunning and negativeExit. noRecentRun has no log at all, and a
    // missing log is no failure.
    EXPECT_EQ(Model::failingCount(jobs, running, last), 3);
    // Running and failed jobs still count as active; only the paused one of the eight is left out.
    EXPECT_EQ(Model::activeCount(jobs), 7);
    // The job list decides what is counted, so log entries without a job in it add nothing.
    EXPECT_EQ(Model::failingCount({}, running, last), 0);
    EXPECT_EQ(Model::failingCount(jobs, running, {}), 0); // before the first load nothing fails
    EXPECT_EQ(Model::failureBadgeText(3), u"3件失敗"_s);
    EXPECT_EQ(Model::countsText(0, 0), u"0/0 有効"_s);
    EXPECT_EQ(Model::countsText(7, 12), u"7/12 有効"_s);
}

TEST(MenuBarPopoverModel, NextRun_EarliestActiveJobAndTheEarlierListEntryOnATie)
{
    const QDateTime nine = localDateTime(2026, 3, 2, 9, 0);
    // The job "none" is active but has no entry in the lookup, so it must be skipped rather than
    // treated as due.
    const QList<CronJob> jobs{popoverJob(u"a"_s), popoverJob(u"paused"_s, false), popoverJob(u"b"_s),
                              popoverJob(u"c"_s), popoverJob(u"none"_s)};
    QHash<QString, QDateTime> next{{u"a"_s, nine.addSecs(60)},
                                   {u"paused"_s, nine}, // a stale entry of a paused job is never used
                                   {u"b"_s, nine.addSecs(30)},
                                   {u"c"_s, nine.addSecs(30)}};
    std::optional<Model::NextRun> earliest = Model::nextRun(jobs, next);
    // Stops the test here if there is no result, because the next line dereferences the optional.
    ASSERT_TRUE(earliest);
    // b and c are both due 30 seconds after nine, so a later job may replace the current best only
    // if it is strictly earlier. The result carries the job's name, not its id.
    EXPECT_EQ(*earliest, (Model::NextRun{u"job b"_s, nine.addSecs(30)}));

    EXPECT_FALSE(Model::nextRun(jobs, {}));
    // The lookup still holds times for a and b, but neither is in this list, so they must not be
    // picked up.
    EXPECT_FALSE(Model::nextRun({popoverJob(u"paused"_s, false)}, next));
}

TEST(MenuBarPopoverModel, TimeTexts_TodayTomorrowAndOtherDaysInTheLocalZone)
{
    // Half an hour before midnight, so 00:00 is "tomorrow" although only 30 minutes away: calendar
    // dates decide, not elapsed hours. A time earlier today still counts as today.
    const QDateTime now = localDateTime(2026, 3, 5, 23, 30);
    const struct
    {
        QDateTime date;
        const char16_t* header;
        const char16_t* row;
    } cases[] = {
        {localDateTime(2026, 3, 5, 9, 5), u"次回 09:05", u"09:05"},
        {localDateTime(2026, 3, 5, 23, 59), u"次回 23:59", u"23:59"},
        {localDateTime(2026, 3, 6, 0, 0), u"明日 00:00", u"明日 00:00"},
        {localDateTime(2026, 3, 6, 9, 5), u"明日 09:05", u"明日 09:05"},
        {localDateTime(2026, 3, 7, 9, 5), u"3/7 09:05", u"3/7 09:05"},
        {localDateTime(2026, 12, 24, 18, 30), u"12/24 18:30", u"12/24 18:30"},
        // Given in UTC, shown and judged in the local zone: 23:10 UTC is already tomorrow in Berlin.
        {QDateTime(QDate(2026, 3, 5), QTime(23, 10), Qt::UTC), u"明日 00:10", u"明日 00:10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Model::formatTimeShort(c.date, now, popoverBerlin()), QString::fromUtf16(c.header));
        EXPECT_EQ(Model::nextTimeText(c.date, now, popoverBerlin()), QString::fromUtf16(c.row));
    }
    // The same instants read in UTC: 23:10 UTC is still today there.
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(23, 10), Qt::UTC);
    // The current time is given in Berlin time and has to be converted as well: 23:30 there is
    // 22:30 UTC on the same date.
    EXPECT_EQ(Model::formatTimeShort(lateUtc, now, QTimeZone::utc()), u"次回 23:10"_s);
    EXPECT_EQ(Model::nextTimeText(lateUtc, now, QTimeZone::utc()), u"23:10"_s);
}

TEST(MenuBarPopoverModel, Dot_FirstMatchingCaseWins)
{
    using enum ThemeColor;
    const CronJob active = popoverJob(u"a"_s);
    const CronJob paused = popoverJob(u"p"_s, false);
    // Several rows meet more than one condition, so they fix the order: paused, then running, then
    // the last exit code. The colour and the tooltip are separate calls and must agree on that
    // order.
    const struct
    {
        const char* label;
        CronJob job;
        bool running;
        std::optional<ExecutionLog> last;
        Model::Dot dot;
        const char16_t* tooltip;
    } cases[] = {
        {"paused beats a failure", paused, false, finished(u"p"_s, 2), {TextTertiary, 0.5}, u"一時停止中"},
        {"paused beats running", paused, true, std::nullopt, {TextTertiary, 0.5}, u"一時停止中"},
        {"running beats a failure", active, true, finished(u"a"_s, 2), {Info, 1.0}, u"実行中"},
        {"no recent run", active, false, std::nullopt, {Success, 1.0}, u"最近の実行はありません"},
        {"exit code 0", active, false, finished(u"a"_s, 0), {Success, 1.0}, u"前回の実行は成功"},
        {"no exit code", active, false, finished(u"a"_s, std::nullopt), {Success, 1.0}, u"前回の実行は成功"},
        {"time limit", active, false, finished(u"a"_s, 124), {Danger, 1.0}, u"前回の実行に失敗（終了コード 124）"},
        {"negative", active, false, finished(u"a"_s, -9), {Danger, 1.0}, u"前回の実行に失敗（終了コード -9）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Model::dotColor(c.job, c.running, c.last), c.dot);
        EXPECT_EQ(Model::dotTooltip(c.job, c.running, c.last), QString::fromUtf16(c.tooltip));
    }
}

TEST(MenuBarPopoverModel, RecentRunsSince_FourteenCalendarDaysAcrossAClockChange)
{
    // Summer time began on 29 March 2026: 14 calendar days back are one hour less than 14 × 24 hours.
    const QDateTime now = localDateTime(2026, 4, 5, 12, 0);
    const QDateTime since = Model::recentRunsSince(now, popoverBerlin());
    // The wall clock time stays at noon. Subtracting 14 × 86400 seconds instead would land on
    // 11:00, because Berlin was still on winter time that day.
    EXPECT_EQ(since, localDateTime(2026, 3, 22, 12, 0));
    EXPECT_EQ(since.secsTo(now), 14 * 86400 - 3600);
    // In a zone without the change it is exactly 14 × 24 hours, whatever zone `now` is given in.
    EXPECT_EQ(Model::recentRunsSince(now, QTimeZone::utc()).secsTo(now), 14 * 86400);
    // An invalid time gives an invalid time back, not some date in the past.
    EXPECT_EQ(Model::recentRunsSince(QDateTime(), popoverBerlin()), QDateTime());
}

TEST(MenuBarPopoverModel, Switch_AccessibleTextsAndMenuItemFollowTheStoredState)
{
    CronJob j = popoverJob(u"a"_s);
    j.name = u"バックアップ"_s;
    // The job is active here, yet the name still speaks of enabling; the on or off state is
    // reported by the value instead.
    EXPECT_EQ(Model::toggleAccessibleName(j), u"バックアップを有効化"_s);
    EXPECT_EQ(Model::toggleAccessibleValue(true), u"オン"_s);
    EXPECT_EQ(Model::toggleAccessibleValue(false), u"オフ"_s);
    // The menu item names the action a click performs, so an active job offers pausing and a
    // paused one resuming.
    EXPECT_EQ(Model::toggleMenuText(true), u"一時停止"_s);
    EXPECT_EQ(Model::toggleMenuText(false), u"再開"_s);
}

} // namespace
} // namespace velmora

/*
 * Checks the dashboard's 24-hour run matrix against exact Japanese texts and numbers: totals,
 * bars, axis labels, pointer mapping, highlighting and the hover footer. Tests fill a
 * DashboardFixture with jobs and runs, turn it into DashboardMetrics, and hand those metrics to
 * the static functions of ScheduleOverview and ScheduleHover. The geometry checks pass plain
 * coordinates instead. The fixtures share one fixed clock, and metrics must be computed again once
 * a fixture gains runs. The last test sets the rounding of several dashboard texts side by side.
 */
#include "core/present/dashboard/ScheduleHover.h"
#include "core/present/dashboard/ScheduleOverview.h"
#include "core/present/dashboard/DashboardAttention.h"
#include "core/present/dashboard/DashboardHero.h"
#include "core/present/dashboard/DashboardDurations.h"
#include "core/schedule/CronParser.h"
#include "core/text/VelmoraFormat.h"

#include "DashboardFixture.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

// Runs in Asia/Tokyo.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using test::DashboardFixture;
using test::localDateTime;

// The window runs from 10:20 yesterday to 10:20 today.
const QDateTime kOverviewNow = localDateTime(2026, 12, 15, 10, 5, 30);
// The window is 72 buckets of 20 minutes and ends with the bucket that holds now, not at now
// itself. Runs from 10:05:30 to 10:20 yesterday are therefore within the last 24 hours yet in no
// bucket, a gap that several checks rely on.
const QDateTime kWindowStart = localDateTime(2026, 12, 14, 10, 20);

DashboardMetrics overviewMetricsOf(const DashboardFixture& f)
{
    return DashboardMetrics::compute(f.data.jobs, f.data.logsByJob, f.data.now, f.data.timeZone);
}

// Index 3 at the default 30 seconds is 3 * 1200 + 30 = 3630 s after 10:20, so 11:20:30. Seconds
// must stay between 0 and 1199, or the run lands in another bucket.
QDateTime inBucket(int index, int seconds = 30)
{
    return kWindowStart.addSecs(index * 1200 + seconds);
}

// Two successes, one failure and one running run tell the two ratios apart. The summary divides by
// the finished runs, 2 of 3 for 67%, while the success pill divides by all runs, 2 of 4 for 50%.
TEST(ScheduleOverview, Figures_RunningCountsOnlyInTheTotal)
{
    DashboardFixture f(kOverviewNow);
    f.addJob(u"a"_s);
    f.addRunAt(u"a"_s, inBucket(3), 0);
    f.addRunAt(u"a"_s, inBucket(3, 60), 0);
    f.addRunAt(u"a"_s, inBucket(40), 2);
    f.addRunAt(u"a"_s, inBucket(41), std::nullopt, std::nullopt);
    const DashboardMetrics m = overviewMetricsOf(f);
    const auto figures = ScheduleOverview::figures(f.data, m, {});
    EXPECT_EQ(figures.totalRuns, 4);
    EXPECT_EQ(figures.summary.at(0), (ScheduleOverview::Summary{RunStatusColumn::Success, 2, u"67%"_s}));
    EXPECT_EQ(figures.summary.at(1), (ScheduleOverview::Summary{RunStatusColumn::Failed, 1, u"33%"_s}));
    EXPECT_EQ(figures.maxValue, 2);
    const QList<ScheduleOverview::Pill> pills{{u"実行回数"_s, u"4"_s},
                                              {u"成功率"_s, u"50%"_s},
                                              {u"失敗回数"_s, u"1"_s},
                                              {u"24時間以内"_s, u"0"_s},
                                              {u"次回実行"_s, u"—"_s}};
    EXPECT_EQ(figures.pills, pills);
}

TEST(ScheduleOverview, Figures_NoRunsInTheWindowAndRunsBeforeTheFirstBucket)
{
    DashboardFixture f(kOverviewNow);
    f.addJob(u"a"_s);
    f.addRun(u"a"_s, 3 * 86400, 0);
    f.data.nextExecutionByJob = {{u"a"_s, kOverviewNow.addSecs(600)}};
    auto figures = ScheduleOverview::figures(f.data, overviewMetricsOf(f), DashboardSchedule::scheduleEntries(f.data));
    EXPECT_EQ(figures.pills.at(0).value, u"0"_s);
    EXPECT_EQ(figures.pills.at(1).value, u"—"_s);
    EXPECT_EQ(figures.summary.at(0).share, u"0%"_s);
    // With no runs the maximum is still 1, so a bar height, which divides by it, never divides by
    // zero.
    EXPECT_EQ(figures.maxValue, 1);
    EXPECT_EQ(figures.pills.at(3).value, u"1"_s);
    EXPECT_EQ(figures.pills.at(4).value, u"10:15"_s);

    // 24 h ago minus a minute is a 24-hour run that lies before the first bucket.
    f.addRun(u"a"_s, 86400 - 60, 1);
    f.addRun(u"a"_s, 60, std::nullopt, std::nullopt);
    figures = ScheduleOverview::figures(f.data, overviewMetricsOf(f), {});
    // The failed run began at 10:06:30 yesterday, inside the 24 hours but ahead of the first
    // bucket. It counts in totalRuns and failedRuns while the summary's failed row stays at 0.
    EXPECT_EQ(figures.totalRuns, 2);
    EXPECT_EQ(figures.failedRuns, 1);
    EXPECT_EQ(figures.summary.at(1).count, 0);
    EXPECT_EQ(figures.pills.at(1).value, u"0%"_s);
}

// Runs at every minute the schedule names over the last 24 hours, and the schedule's next run.
void addScheduledRuns(DashboardFixture& f, const QString& id, const QString& cron, qint64 exitCode)
{
    f.addJob(id).schedule = cron;
    QDateTime after = f.data.now.addSecs(-86400);
    // Each step searches on from the run just found, so the loop advances only because
    // nextExecution gives a time after its argument. The first time past now becomes the job's
    // next run; a schedule with no further run ends the loop without one.
    while (const auto next = CronParser::nextExecution(cron, after, f.data.timeZone)) {
        if (*next > f.data.now) {
            f.data.nextExecutionByJob.insert(id, *next);
            break;
        }
        f.addRunAt(id, *next, exitCode, 30.0);
        after = *next;
    }
}

TEST(ScheduleOverview, Matrix_CellsOfEveryFiveMinutesHourlyAndWeekdayJobs)
{
    DashboardFixture f(kOverviewNow); // Tuesday 10:05:30
    addScheduledRuns(f, u"every5"_s, u"*/5 * * * *"_s, 0);
    addScheduledRuns(f, u"hourly"_s, u"0 * * * *"_s, 1);
    addScheduledRuns(f, u"weekdays"_s, u"0 9 * * 1-5"_s, 0);
    f.addAutomation(u"daily"_s);                                       // 09:00 tomorrow
    f.addAutomation(u"half-past"_s, u"ACTIVE"_s, u"FREQ=HOURLY;BYMINUTE=30"_s); // 10:30
    const DashboardMetrics m = overviewMetricsOf(f);
    const auto& b = m.runBuckets;

    EXPECT_EQ(b.at(0).success, 4);  // 10:20–10:40 yesterday
    EXPECT_EQ(b.at(0).failed, 0);
    EXPECT_EQ(b.at(2).failed, 1);   // 11:00
    EXPECT_EQ(b.at(3).failed, 0);
    EXPECT_EQ(b.at(68).success, 5); // 09:00 today: the weekday run beside four others
    EXPECT_EQ(b.at(71).success, 2); // 10:00 and 10:05 so far
    EXPECT_EQ(b.at(71).failed, 1);
    int failedCells = 0;
    for (const auto& bucket : b) {
        failedCells += bucket.failed > 0 ? 1 : 0;
        // An hour spans three buckets and 11:00 opens bucket 2, so the hourly failures fall where
        // the index leaves 2 when divided by 3. That makes 72 / 3 = 24 failed cells.
        EXPECT_EQ(bucket.failed, bucket.index % 3 == 2 ? 1 : 0) << bucket.index;
    }
    EXPECT_EQ(failedCells, 24);

    const auto entries = DashboardSchedule::scheduleEntries(f.data);
    const auto figures = ScheduleOverview::figures(f.data, m, entries);
    EXPECT_EQ(figures.totalRuns, 288 + 24 + 1);
    EXPECT_EQ(figures.failedRuns, 24);
    // Bucket 68 holds 5 successes and 1 failure, so a maximum of 5 and not 6 shows that it is
    // taken over single cells, not over whole buckets.
    EXPECT_EQ(figures.maxValue, 5);
    EXPECT_EQ(figures.dueNext24h, 5);
    EXPECT_EQ(figures.nextRunText, u"10:10"_s);
}

TEST(ScheduleOverview, BarsPercentAndAxis)
{
    EXPECT_DOUBLE_EQ(ScheduleOverview::barHeight(10, 10), 29);
    // A tenth of the full 29 would be 2.9, so a small count is raised to a floor of 7; a count of
    // 0 stays at 0.
    EXPECT_DOUBLE_EQ(ScheduleOverview::barHeight(1, 10), 7);
    EXPECT_DOUBLE_EQ(ScheduleOverview::barHeight(5, 10), 14.5);
    EXPECT_DOUBLE_EQ(ScheduleOverview::barHeight(0, 10), 0);

    // Halves round up: 1 in 200 is 0.5% and gives 1%, while 1 in 201 is about 0.498% and gives 0%.
    const struct
    {
        double fraction;
        QString text;
    } cases[] = {{0.125, u"13%"_s}, {1.0 / 200, u"1%"_s}, {1.0 / 201, u"0%"_s}, {2.0 / 3, u"67%"_s}, {1, u"100%"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(ScheduleOverview::formatPercent(c.fraction), c.text);
    }

    DashboardFixture f(kOverviewNow);
    EXPECT_EQ(ScheduleOverview::axisLabels(overviewMetricsOf(f).runBuckets, f.data.timeZone),
              (QStringList{u"10:20"_s, u"16:20"_s, u"22:20"_s, u"04:20"_s, u"10:20"_s}));
    EXPECT_TRUE(ScheduleOverview::axisLabels({}, f.data.timeZone).isEmpty());
    EXPECT_EQ(ScheduleOverview::headerPillText(false), u"24時間 · クリックで詳細"_s);
    EXPECT_EQ(ScheduleOverview::headerPillColor(true), ThemeColor::Info);
}

// Success takes y 10 to 42 and failure y 50 to 82, both edges included; other heights select
// nothing. Left of x 67.5 lies the row label, which selects the whole row. Positions beyond the
// sides are clamped: x 5000 gives column 71 and x -40 still gives the label.
TEST(ScheduleHover, GridMapping_RowsGapsLabelsAndColumnsAtWidth1000)
{
    using S = RunStatusColumn;
    const QSizeF size(1000, 90);
    const struct
    {
        double x;
        double y;
        ScheduleSelection expected;
    } cases[] = {
        {500, 9.9, {}},
        {67.4, 10, {std::nullopt, S::Success}},
        {67.4, 42, {std::nullopt, S::Success}}, // the row's bottom edge
        {500, 42.1, {}},                        // the gap
        {67.5, 50, {0, S::Failed}},
        {80.3, 82, {0, S::Failed}},
        {80.4, 20, {1, S::Success}},
        {500, 82.1, {}},
        {500, 90, {}},
        {990, 20, {71, S::Success}},
        {5000, 20, {71, S::Success}},
        {-40, 20, {std::nullopt, S::Success}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.x).arg(c.y).toStdString());
        EXPECT_EQ(ScheduleHover::gridSelection({c.x, c.y}, size, 72), c.expected);
    }
    // A grid narrower than its insets spreads the columns over 1 px.
    EXPECT_EQ(ScheduleHover::gridSelection({68.4, 20}, {50, 90}, 72), (ScheduleSelection{64, S::Success}));
    // Columns start at 67.5, so x 68.4 above lies 0.9 into the 1 px, and 0.9 * 72 = 64.8 gives
    // column 64. Here x 80 is far past the end and is held at 71.
    EXPECT_EQ(ScheduleHover::gridSelection({80, 20}, {50, 90}, 72), (ScheduleSelection{71, S::Success}));
    EXPECT_FALSE(ScheduleHover::gridSelection({500, 20}, size, 0));

    EXPECT_EQ(ScheduleHover::axisSelection(500, 1000, 72), (ScheduleSelection{36, std::nullopt}));
    EXPECT_EQ(ScheduleHover::axisSelection(1000, 1000, 72), (ScheduleSelection{71, std::nullopt}));
    // A width below 1 is treated as 1, so 0.5 / 1 * 72 = 36. Dividing by the real width would give
    // 72, held at 71.
    EXPECT_EQ(ScheduleHover::axisSelection(0.5, 0.5, 72), (ScheduleSelection{36, std::nullopt}));
    EXPECT_FALSE(ScheduleHover::axisSelection(10, 100, 0));
}

TEST(ScheduleHover, FocusAndDim_FollowTheSelection)
{
    using S = RunStatusColumn;
    const auto focusedCells = [](const ScheduleSelection& selection) {
        int focused = 0;
        int dimmed = 0;
        for (int b = 0; b < 72; ++b) {
            for (S s : matrixRunStatusColumns()) {
                focused += ScheduleHover::isFocused(selection, b, s) ? 1 : 0;
                dimmed += ScheduleHover::isDimmed(selection, b, s) ? 1 : 0;
            }
        }
        return std::pair{focused, dimmed};
    };
    EXPECT_EQ(focusedCells({}), (std::pair{0, 0}));
    EXPECT_EQ(focusedCells({5, S::Failed}), (std::pair{1, 143}));
    EXPECT_EQ(focusedCells({std::nullopt, S::Success}), (std::pair{72, 72}));
    EXPECT_EQ(focusedCells({36, std::nullopt}), (std::pair{2, 142}));
    EXPECT_TRUE(ScheduleHover::isFocused({36, std::nullopt}, 36, S::Failed));
}

TEST(ScheduleHover, TextsAndFooter_ForCellsRowsAndColumns)
{
    using S = RunStatusColumn;
    DashboardFixture f(kOverviewNow);
    f.addJob(u"a"_s, u"alpha"_s);
    // Bucket 2 (11:00–11:20 yesterday): three successes, seven failures, one running.
    for (int i = 0; i < 3; ++i) {
        f.addRunAt(u"a"_s, inBucket(2, 10 + i), 0);
    }
    for (int i = 0; i < 7; ++i) {
        f.addRunAt(u"a"_s, inBucket(2, 100 + i), 10 + i);
    }
    f.addRunAt(u"a"_s, inBucket(2, 200), std::nullopt, std::nullopt);
    f.addRun(u"gone"_s, 86400 - 30, 9); // a deleted job's failure, before the first bucket
    const DashboardMetrics m = overviewMetricsOf(f);

    EXPECT_EQ(ScheduleHover::help({2, S::Success}, m), u"11:00〜11:20 · 成功 3回"_s);
    // The column's help counts the running run too, 3 + 7 + 1 = 11, whereas its footer gives only
    // the success and failure counts.
    EXPECT_EQ(ScheduleHover::help({2, std::nullopt}, m), u"11:00〜11:20 · 11回実行"_s);
    EXPECT_EQ(ScheduleHover::help({}, m), u"20分ごとの実行状態"_s);
    EXPECT_EQ(ScheduleHover::help({99, std::nullopt}, m), u"20分ごとの実行状態"_s);
    EXPECT_EQ(ScheduleHover::help({std::nullopt, S::Failed}, m), u"失敗した実行"_s);

    EXPECT_FALSE(ScheduleHover::footer({}, m));

    const auto column = ScheduleHover::footer({2, std::nullopt}, m);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->title, u"11:00–11:20"_s);
    ASSERT_EQ(column->columnCounts.size(), 2);
    EXPECT_EQ(column->columnCounts.at(0).second, u"成功 3回"_s);
    EXPECT_EQ(column->columnCounts.at(1).second, u"失敗 7回"_s);

    const auto cell = ScheduleHover::footer({2, S::Failed}, m);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->title, u"11:00–11:20 · 失敗"_s);
    // At most four entries are listed and the rest become a number: 7 failures leave 3. The last
    // failure added has exit code 10 + 6 = 16 and so comes first.
    ASSERT_EQ(cell->entries.size(), 4);
    EXPECT_EQ(cell->entries.at(0).detail, u"終了コード 16"_s); // newest first
    EXPECT_EQ(cell->entries.at(0).tooltip(), u"alpha · 終了コード 16"_s);
    EXPECT_EQ(cell->entries.at(0).color, ThemeTint{ThemeColor::Danger});
    EXPECT_EQ(cell->moreText, u"ほか3件"_s);

    const auto empty = ScheduleHover::footer({5, S::Failed}, m);
    EXPECT_EQ(empty->emptyText, u"失敗した実行はありません"_s);
    EXPECT_TRUE(empty->entries.isEmpty());

    // A row lists all of the last 24 hours, the run before the first bucket included.
    const auto row = ScheduleHover::footer({std::nullopt, S::Failed}, m);
    EXPECT_EQ(row->title, u"過去24時間 · 失敗"_s);
    EXPECT_EQ(row->moreText, u"ほか4件"_s);
    // A null bucket asks for the whole 24 hours, without the footer's limit of four.
    const auto all = ScheduleHover::entries(nullptr, S::Failed, m);
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all.last().jobName, u"不明"_s); // the oldest
    EXPECT_FALSE(all.last().job);
    EXPECT_EQ(all.first().jobName, u"alpha"_s);
    const auto running = ScheduleHover::entries(nullptr, S::Running, m);
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.first().detail, u"実行中"_s);
    EXPECT_EQ(running.first().color, ThemeTint{ThemeColor::Info});
}

// Numbers keep their full stop whatever the C library's locale says.
TEST(DashboardTexts, CommaLocale_PointInRatiosAndPercents)
{
    test::CommaLocale comma;
    ASSERT_TRUE(test::CommaLocale::active());
    DashboardFixture f(kOverviewNow);
    f.addJob(u"a"_s, u"etl"_s);
    f.addSamples(u"a"_s, {2, 2, 2, 13});
    // The slow run of 13 is compared with the usual 2, so 13 / 2 = 6.5. A mean over all four
    // samples, 4.75, would give about 2.7.
    EXPECT_EQ(DashboardAttention::entries(f.data, overviewMetricsOf(f)).at(0).detail, u"etl · 通常の6.5倍"_s);
    const auto stats = DashboardDurations::jobStats(f.data.jobs, overviewMetricsOf(f));
    EXPECT_EQ(stats.at(0).ratioText(), u"6.5x"_s);
    // 0.125 lies exactly halfway: here it goes to the even 12, in the overview up to 13, so the
    // two functions are not interchangeable.
    EXPECT_EQ(DashboardHero::formatPercent(0.125), u"12%"_s);
    EXPECT_EQ(ScheduleOverview::formatPercent(0.125), u"13%"_s);
    EXPECT_EQ(VelmoraFormat::duration(12.25), u"12.2s"_s);
}

} // namespace
} // namespace velmora

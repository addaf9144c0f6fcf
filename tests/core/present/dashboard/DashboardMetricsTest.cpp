/*
 * Checks the dashboard's run figures and its schedule against small hand-built histories. The
 * first group passes fixture data through metricsOf and looks at the 20-minute buckets, the
 * 24-hour run list, the failures and the duration percentiles; two table tests call the rounding
 * and percentile functions directly. The second group gives jobs, automations and published next
 * dates to DashboardSchedule and checks filters, order, ties and colours. Tests that need data
 * build their own fixture, so they share nothing but the constant kNow. Many expected values are
 * worked out from that time, so changing it means deriving them again.
 */
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/DashboardSchedule.h"

#include "DashboardFixture.h"

#include <gtest/gtest.h>

#include <cmath>

// Runs in Asia/Tokyo (no daylight saving); the zone-change cases are in DashboardDstTest.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using test::DashboardFixture;
using test::localDateTime;

// Lies between two marks and has seconds on purpose of the edge cases: the bucket window ends at
// 10:20:00, while the 24-hour run list reaches back to 10:05:30 the day before. The two ranges
// therefore differ by 14 minutes 30 seconds.
const QDateTime kNow = localDateTime(2026, 12, 15, 10, 5, 30);

DashboardMetrics metricsOf(const DashboardFixture& f)
{
    return DashboardMetrics::compute(f.data.jobs, f.data.logsByJob, f.data.now, f.data.timeZone);
}

TEST(DashboardMetrics, Empty_SeventyTwoZeroBucketsAndZeroPercentiles)
{
    DashboardFixture f(kNow);
    const DashboardMetrics m = metricsOf(f);
    EXPECT_TRUE(m.jobsByID.isEmpty());
    EXPECT_EQ(m.runCount, 0);
    EXPECT_TRUE(m.runs24h.isEmpty());
    EXPECT_TRUE(m.recentFailures.isEmpty());
    ASSERT_EQ(m.runBuckets.size(), 72);
    // The buckets exist even without runs, 72 of 20 minutes making up the 24 hours, and each index
    // equals its position in the list.
    for (int i = 0; i < 72; ++i) {
        EXPECT_EQ(m.runBuckets.at(i).index, i);
        EXPECT_EQ(m.runBuckets.at(i).total(), 0);
    }
    EXPECT_EQ(m.durationP50, 0);
    EXPECT_EQ(m.durationP95, 0);
}

// Seconds are cut off before rounding up, so 10:05:30 becomes 10:05 and then 10:20, while 10:00:30
// becomes 10:00 and stays there. The later rows carry a minute of 60 into the next hour, day and
// year.
TEST(DashboardMetrics, CeilToTwentyMinute_DropsSecondsThenRaisesTheMinute)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const struct
    {
        QDateTime now;
        QDateTime end;
    } cases[] = {
        {localDateTime(2026, 12, 15, 10, 5, 30), localDateTime(2026, 12, 15, 10, 20)},
        {localDateTime(2026, 12, 15, 10, 0, 30), localDateTime(2026, 12, 15, 10, 0)}, // before now
        {localDateTime(2026, 12, 15, 10, 20, 0), localDateTime(2026, 12, 15, 10, 20)},
        {localDateTime(2026, 12, 15, 10, 21, 0), localDateTime(2026, 12, 15, 10, 40)},
        {localDateTime(2026, 12, 15, 10, 41, 0), localDateTime(2026, 12, 15, 11, 0)},
        {localDateTime(2026, 12, 15, 23, 50, 0), localDateTime(2026, 12, 16, 0, 0)},
        {localDateTime(2026, 12, 31, 23, 59, 59), localDateTime(2027, 1, 1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(DashboardMetrics::ceilToTwentyMinute(c.now, zone), c.end);
    }
}

TEST(DashboardMetrics, Buckets_WindowIsStartInclusiveEndExclusiveAndRunsBoundaryIsInclusive)
{
    DashboardFixture f(kNow); // window 10:20 yesterday .. 10:20 today
    f.addJob(u"a"_s);
    const QDateTime start = localDateTime(2026, 12, 14, 10, 20);
    f.addRunAt(u"a"_s, start, 0);                           // bucket 0
    f.addRunAt(u"a"_s, start.addSecs(19 * 60 + 59), 1);     // bucket 0, failed
    f.addRunAt(u"a"_s, start.addSecs(20 * 60), std::nullopt); // bucket 1, running
    // This start is after now as well as on the excluded end of the window, so it tells the two
    // ranges apart: no bucket takes it, but runs24h does.
    f.addRunAt(u"a"_s, localDateTime(2026, 12, 15, 10, 20), 0); // the window end: no bucket
    f.addRun(u"a"_s, 86400, 0);                             // exactly 24 h: in runs24h, before the window
    f.addRun(u"a"_s, 86401, 0);                             // a second earlier: out
    const DashboardMetrics m = metricsOf(f);

    EXPECT_EQ(m.runBuckets.first().start, start);
    EXPECT_EQ(m.runBuckets.at(71).start, localDateTime(2026, 12, 15, 10, 0));
    EXPECT_EQ(m.runBuckets.at(0).success, 1);
    EXPECT_EQ(m.runBuckets.at(0).failed, 1);
    EXPECT_EQ(m.runBuckets.at(1).running, 1);
    int total = 0;
    for (const auto& bucket : m.runBuckets) {
        total += bucket.total();
    }
    // Only the first three runs fall in the window: two in bucket 0 and one in bucket 1.
    EXPECT_EQ(total, 3);
    EXPECT_EQ(m.runCount, 6);
    // Five of the six runs count, and only the one 86401 seconds old drops out. The run at 10:20
    // is still ahead of now, so the list is bounded at its old end, not at now.
    EXPECT_EQ(m.runs24h.size(), 5);
    EXPECT_EQ(m.runs24h.last()->startedAt, kNow.addSecs(-86400));
}

TEST(DashboardMetrics, Buckets_InTheFirstMinuteAfterAMarkTheWindowEndsBeforeNow)
{
    DashboardFixture f(localDateTime(2026, 12, 15, 10, 0, 30));
    f.addJob(u"a"_s);
    // Started before now but after the window's end at 10:00, so it is in runs24h and in no
    // bucket. That gap lasts until the clock reaches 10:01, when the end moves on to 10:20.
    f.addRunAt(u"a"_s, localDateTime(2026, 12, 15, 10, 0, 10), 0);
    f.addRunAt(u"a"_s, localDateTime(2026, 12, 15, 9, 59, 59), 0);
    const DashboardMetrics m = metricsOf(f);
    EXPECT_EQ(m.runs24h.size(), 2);
    EXPECT_EQ(m.runBuckets.at(71).success, 1); // only the 09:59:59 run
    EXPECT_EQ(m.runBuckets.at(71).start, localDateTime(2026, 12, 15, 9, 40));
}

TEST(DashboardMetrics, RunState_GoesByExitCodeAndDurationsByFinishTime)
{
    DashboardFixture f(kNow);
    f.addJob(u"a"_s);
    f.addRun(u"a"_s, 900, 0, std::nullopt);       // success without a duration
    // An empty exit code makes the run count as running, whatever its finish time says; the
    // duration is taken from the finish time alone.
    f.addRun(u"a"_s, 800, std::nullopt, 40.0);    // running, yet its duration counts
    f.addRun(u"a"_s, 700, 0, -30.0);              // finished before it started: 0 s
    f.addRun(u"a"_s, 400, 0, 20.0);
    const DashboardMetrics m = metricsOf(f);
    // The four starts run from 09:50:30 to 09:58:50, so they share this bucket.
    const auto& bucket = m.runBuckets.at(70); // 09:40..10:00
    EXPECT_EQ(bucket.success, 3);
    EXPECT_EQ(bucket.running, 1);
    EXPECT_DOUBLE_EQ(m.durationP50, 20.0);     // [0, 20, 40]
    // With three values the position is 0.95 * 2 = 1.9, which is nine tenths of the way from 20 to
    // 40. The run without a finish time adds no value; counting it as 0 would change both
    // percentiles.
    EXPECT_DOUBLE_EQ(m.durationP95, 38.0);
}

TEST(DashboardMetrics, RecentFailures_AllLoadedFailuresNewestFirstAndFirstJobPerIdWins)
{
    DashboardFixture f(kNow);
    f.addJob(u"b"_s, u"first b"_s);
    f.addJob(u"b"_s, u"second b"_s);
    f.addJob(u"a"_s);
    const QString old = f.addRun(u"a"_s, 3 * 86400, 2).id.toString(); // three days back: a failure, not a 24-hour run
    const QString tieA = f.addRun(u"a"_s, 600, 1).id.toString();
    f.addRun(u"a"_s, 500, 0);
    // A negative exit code is a failure too. The start equals that of tieA, and b was added as a
    // job before a, so the expected order shows that ties go by job id and not by the order of the
    // jobs.
    const QString tieB = f.addRun(u"b"_s, 600, -9).id.toString();
    const QString newest = f.addRun(u"b"_s, 60, 3).id.toString();
    const DashboardMetrics m = metricsOf(f);

    QStringList ids;
    for (const RunSummary* log : m.recentFailures) {
        ids.append(log->id.toString());
    }
    // Equal starts keep the order of the lists, which follow one another by job id.
    EXPECT_EQ(ids, (QStringList{newest, tieA, tieB, old}));
    EXPECT_EQ(m.runs24h.size(), 4);
    ASSERT_NE(m.job(u"b"_s), nullptr);
    // Two jobs share the id b, and the lookup must keep the first one instead of letting the later
    // one overwrite it.
    EXPECT_EQ(m.job(u"b"_s)->name, u"first b"_s);
    EXPECT_EQ(m.job(u"gone"_s), nullptr);
}

// The position is p * (size - 1), with a straight line between neighbours: for four values, 0.95 *
// 3 = 2.85 gives 3 + 0.85 = 3.85. A p outside 0 to 1 is clamped, NaN gives the largest value, and
// an empty list gives 0.
TEST(DashboardMetrics, Percentile_InterpolatesAndClamps)
{
    const QList<double> four{1, 2, 3, 4};
    const struct
    {
        QList<double> values;
        double p;
        double expected;
    } cases[] = {
        {{}, 0.5, 0},        {{7}, 0.0, 7},       {{7}, 2.0, 7},        {four, 0.5, 2.5},
        {four, 0.95, 3.85},  {four, -1, 1},       {four, 2, 4},         {four, std::nan(""), 4},
        {four, 1.0 / 3, 2},  {{0, 10}, 0.25, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_NEAR(DashboardMetrics::percentile(c.values, c.p), c.expected, 1e-12);
        // Reversing the ascending values gives descending input, so percentileUnsorted has to find
        // the order itself and still agree with percentile.
        QList<double> shuffled(c.values.crbegin(), c.values.crend());
        EXPECT_NEAR(DashboardMetrics::percentileUnsorted(shuffled, c.p), c.expected, 1e-12);
    }
}

TEST(DashboardMetrics, BadRuns_InvalidDatesAndHugeDurationsStayOutOfWindowsWithoutFailing)
{
    DashboardFixture f(kNow);
    f.addJob(u"a"_s);
    RunSummary& noStart = f.addRun(u"a"_s, 60, 1, 5.0);
    // The finish time was already set by addRun and stays, so this run has an end but no valid
    // start.
    noStart.startedAt = QDateTime();
    f.addRun(u"a"_s, 120, 0, 3.0e9); // about 95 years
    const DashboardMetrics m = metricsOf(f);
    EXPECT_EQ(m.runCount, 2);
    EXPECT_EQ(m.runs24h.size(), 1);
    // The failure is listed although its start is invalid, since this list has no time window;
    // runs24h leaves the same run out.
    EXPECT_EQ(m.recentFailures.size(), 1);
    EXPECT_DOUBLE_EQ(m.durationP50, 1.5e9); // the unreadable run counts 0 s
}

// Schedule entries and next runs.

TEST(DashboardSchedule, Entries_ActiveJobsAsPublishedAndActiveAutomationsByDate)
{
    DashboardFixture f(kNow);
    f.addJob(u"due-now"_s);
    f.addJob(u"paused"_s, {}, false);
    f.addJob(u"day-later"_s);
    f.addJob(u"almost-day"_s);
    f.addJob(u"past"_s);
    f.data.nextExecutionByJob = {{u"due-now"_s, kNow},
                                 {u"paused"_s, kNow.addSecs(60)},
                                 {u"day-later"_s, kNow.addSecs(86400)},
                                 {u"almost-day"_s, kNow.addSecs(86399)},
                                 {u"past"_s, kNow.addSecs(-60)}};
    // The status is lower case here and upper case elsewhere, and both must count as active.
    f.addAutomation(u"daily"_s, u"active"_s); // next 09:00 tomorrow
    f.addAutomation(u"stopped"_s, u"PAUSED"_s);
    f.addAutomation(u"norule"_s, u"ACTIVE"_s, QString());

    const auto entries = DashboardSchedule::scheduleEntries(f.data);
    QStringList ids;
    for (const auto& entry : entries) {
        ids.append(entry.id);
    }
    EXPECT_EQ(ids, (QStringList{u"job:past"_s, u"job:due-now"_s, u"automation:daily"_s, u"job:almost-day"_s,
                                u"job:day-later"_s}));
    // At 10:05:30 today's 09:00 has passed, so the daily rule gives tomorrow's, which falls
    // between the job dates and shows that jobs and automations are sorted together.
    EXPECT_EQ(entries.at(2).date, localDateTime(2026, 12, 16, 9, 0));
    // due-now (inclusive), daily, almost-day; a day later is out, the past date is before now.
    EXPECT_EQ(DashboardSchedule::dueNext24hCount(entries, kNow), 3);
    // Four of the five jobs are active. Automations are not part of this count.
    EXPECT_EQ(DashboardSchedule::activeCount(f.data.jobs), 4);
}

TEST(DashboardSchedule, NextUp_StrictlyAfterNowJobsFirstOnTiesAndSixKept)
{
    DashboardFixture f(kNow);
    f.addJob(u"due-now"_s);
    f.addJob(u"paused"_s, {}, false);
    f.addJob(u"failing"_s, u"失敗中"_s);
    f.addRun(u"failing"_s, 600, 1);
    // A run without an exit code has not settled, so the failure before it still decides the job's
    // colour.
    f.addRun(u"failing"_s, 60, std::nullopt, std::nullopt); // running after a failure: still danger
    for (int i = 1; i <= 5; ++i) {
        f.addJob(u"j"_s + QString::number(i));
    }
    const QDateTime nineTomorrow = localDateTime(2026, 12, 16, 9, 0);
    f.data.nextExecutionByJob = {{u"due-now"_s, kNow},           {u"paused"_s, kNow.addSecs(1)},
                                 {u"failing"_s, nineTomorrow},   {u"j1"_s, kNow.addSecs(60)},
                                 {u"j2"_s, kNow.addSecs(120)},   {u"j3"_s, kNow.addSecs(180)},
                                 {u"j4"_s, kNow.addSecs(240)},   {u"j5"_s, nineTomorrow.addSecs(60)}};
    f.addAutomation(u"daily"_s); // also 09:00 tomorrow: after the job of the same minute
    f.addAutomation(u"stopped"_s, u"PAUSED"_s);

    const auto entries = DashboardSchedule::nextUpEntries(f.data);
    QStringList ids;
    for (const auto& entry : entries) {
        ids.append(entry.id);
    }
    // Seven entries are after now and six are kept, so j5 at 09:01 drops out. Unlike
    // dueNext24hCount, this list excludes a date equal to now, which removes due-now.
    EXPECT_EQ(ids, (QStringList{u"job:j1"_s, u"job:j2"_s, u"job:j3"_s, u"job:j4"_s, u"job:failing"_s,
                                u"automation:daily"_s}));
    EXPECT_EQ(entries.at(4).name, u"失敗中"_s);
    EXPECT_EQ(entries.at(4).color, (ThemeTint{ThemeColor::Danger, 1.0}));
    EXPECT_EQ(entries.at(0).color, (ThemeTint{ThemeColor::TextTertiary, 0.7}));
    EXPECT_EQ(entries.at(5).color, ThemeTint{ThemeColor::Info});
}

TEST(DashboardSchedule, NextRun_SmallestDateAndTheEarlierJobOnATie)
{
    DashboardFixture f(kNow);
    f.addJob(u"b"_s);
    f.addJob(u"a"_s);
    f.addJob(u"paused"_s, {}, false);
    f.data.nextExecutionByJob = {
        {u"b"_s, kNow.addSecs(300)}, {u"a"_s, kNow.addSecs(300)}, {u"paused"_s, kNow.addSecs(1)}};
    const auto next = DashboardSchedule::nextRun(f.data.jobs, f.data.nextExecutionByJob);
    ASSERT_TRUE(next);
    // The order of the job list breaks the tie: b was added first, although a sorts first by id.
    // The paused job has the soonest date and is passed over.
    EXPECT_EQ(next->job->id, u"b"_s);
    EXPECT_FALSE(DashboardSchedule::nextRun(f.data.jobs, {}));
}

TEST(DashboardSchedule, SharedUpcomingRead_GivesTheStandaloneReadersResults)
{
    // The evaluation reads the upcoming runs once; the hero's next run must still skip a sooner automation
    // and keep the earlier job on a tie, and an unreadable date must order first as QDateTime has it.
    DashboardFixture f(kNow);
    f.addJob(u"b"_s);
    f.addJob(u"a"_s);
    f.addJob(u"paused"_s, {}, false);
    f.addJob(u"broken"_s);
    f.data.nextExecutionByJob = {{u"b"_s, kNow.addSecs(7200)},
                                 {u"a"_s, kNow.addSecs(7200)},
                                 {u"paused"_s, kNow.addSecs(1)},
                                 {u"broken"_s, QDateTime()}};
    f.addAutomation(u"hourly"_s, u"ACTIVE"_s, u"FREQ=HOURLY"_s); // 11:00, before both jobs

    const auto upcoming = DashboardSchedule::upcoming(f.data);
    const auto shared = DashboardSchedule::nextRun(upcoming);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->job->id, u"broken"_s);
    // Compares the job pointers, so both readers must lead to the same job in the list and not
    // merely to one with an equal id.
    EXPECT_EQ(shared->job, DashboardSchedule::nextRun(f.data.jobs, f.data.nextExecutionByJob)->job);

    f.data.nextExecutionByJob.remove(u"broken"_s);
    // The upcoming runs are read again because the dates have changed. The job broken is still
    // active but has no date now, so it also disappears from the schedule entries below.
    const auto withoutBroken = DashboardSchedule::upcoming(f.data);
    EXPECT_EQ(DashboardSchedule::nextRun(withoutBroken)->job->id, u"b"_s);
    QStringList ids;
    for (const auto& entry : DashboardSchedule::scheduleEntries(withoutBroken)) {
        ids.append(entry.id);
    }
    EXPECT_EQ(ids, (QStringList{u"automation:hourly"_s, u"job:b"_s, u"job:a"_s}));
    EXPECT_EQ(DashboardSchedule::nextUpEntries(f.data, withoutBroken), DashboardSchedule::nextUpEntries(f.data));
}

TEST(DashboardSchedule, NextUpTarget_JobIdsResolveToTheFirstJobOthersPassUnchanged)
{
    DashboardFixture f(kNow);
    f.addJob(u"a"_s, u"first"_s);
    f.addJob(u"a"_s, u"second"_s);
    const auto job = DashboardSchedule::nextUpTarget(u"job:a"_s, f.data.jobs);
    ASSERT_TRUE(std::holds_alternative<CronJob>(job));
    EXPECT_EQ(std::get<CronJob>(job).name, u"first"_s);
    // An id with the job prefix but no matching job gives the empty alternative, so a caller can
    // tell it from an id passed through as a string.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(DashboardSchedule::nextUpTarget(u"job:gone"_s, f.data.jobs)));
    const auto automation = DashboardSchedule::nextUpTarget(u"automation:x"_s, f.data.jobs);
    ASSERT_TRUE(std::holds_alternative<QString>(automation));
    EXPECT_EQ(std::get<QString>(automation), u"automation:x"_s);
}

TEST(DashboardSchedule, FailingAndDot_FollowTheNewestSettledRun)
{
    DashboardFixture f(kNow);
    f.addJob(u"running-after-failure"_s);
    f.addRun(u"running-after-failure"_s, 600, 2);
    f.addRun(u"running-after-failure"_s, 60, std::nullopt, std::nullopt);
    f.addJob(u"paused-failed"_s, {}, false);
    f.addRun(u"paused-failed"_s, 600, 1);
    f.addJob(u"all-running"_s);
    f.addRun(u"all-running"_s, 60, std::nullopt, std::nullopt);
    f.addJob(u"recovered"_s);
    f.addRun(u"recovered"_s, 600, 1);
    f.addRun(u"recovered"_s, 300, 0);
    f.addJob(u"no-runs"_s);

    const struct
    {
        // Index into the fixture's jobs, in the order of the addJob calls above; inserting a job
        // there shifts the rows.
        int job;
        bool failing;
        ThemeTint dot;
    } cases[] = {
        {0, true, {ThemeColor::Danger, 1.0}},       {1, true, {ThemeColor::TextTertiary, 0.5}},
        {2, false, {ThemeColor::TextTertiary, 0.7}}, {3, false, {ThemeColor::Success, 1.0}},
        {4, false, {ThemeColor::TextTertiary, 0.7}},
    };
    for (const auto& c : cases) {
        const CronJob& job = f.data.jobs.at(c.job);
        SCOPED_TRACE(job.id.toStdString());
        EXPECT_EQ(DashboardSchedule::isFailingJob(job, f.data.logsByJob), c.failing);
        EXPECT_EQ(DashboardSchedule::dotColor(job, f.data.logsByJob), c.dot);
    }
}

} // namespace
} // namespace velmora

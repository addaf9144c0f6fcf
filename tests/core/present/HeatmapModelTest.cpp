/*
 * Checks how runs are sorted into fourteen calendar days ending today, and how each day is then
 * coloured and labelled. HeatmapCalendar supplies the days; the two heatmap models fill one bucket
 * per day, from execution logs or from automation runs and dates, and their tone and tooltip
 * functions read a finished bucket. The current time and zone are passed in, so the Berlin clock
 * changes can be replayed on any machine.
 */
#include "core/present/charts/Heatmap14Model.h"
#include "core/present/charts/HeatmapCalendar.h"
#include "core/present/charts/RunDateHeatmap14Model.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QTimeZone kHeatmapBerlin("Europe/Berlin");

QDateTime berlinTime(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kHeatmapBerlin);
}

// A missing exit code stands for a run still in progress.
ExecutionLog run(const QDateTime& startedAt, std::optional<qint64> exitCode)
{
    ExecutionLog log;
    log.startedAt = startedAt;
    log.exitCode = exitCode;
    return log;
}

} // namespace

TEST(HeatmapCalendar, DaysEndWithTodayAcrossTheSpringChange)
{
    // Summer time starts on 31 March 2024 in Berlin: that day has 23 hours.
    const QList<QDate> days = HeatmapCalendar::days(berlinTime(2024, 4, 5, 10, 0), kHeatmapBerlin);
    ASSERT_EQ(days.size(), 14);
    EXPECT_EQ(days.first(), QDate(2024, 3, 23));
    EXPECT_EQ(days.last(), QDate(2024, 4, 5));
    for (int i = 1; i < days.size(); ++i) {
        EXPECT_EQ(days[i - 1].daysTo(days[i]), 1);
    }
    // The same moment seen from another zone can fall on another calendar day.
    EXPECT_EQ(HeatmapCalendar::days(berlinTime(2024, 4, 5, 0, 30), QTimeZone::utc()).last(), QDate(2024, 4, 4));
}

TEST(Heatmap14Model, BucketsByCalendarDayAcrossDaylightSavingChanges)
{
    // Dividing elapsed time by 24 hours would fail here: from 23 March 00:00 to 1 April 00:30 only
    // 8 days and 23.5 hours pass, yet the run belongs to index 9. The last entry is 02:30 in
    // Berlin, a wall time that occurs twice on 27 October, so it is given in UTC to name one of
    // the two.
    const struct
    {
        const char* name;
        QDateTime now;
        QDateTime run;
        int expectedIndex; // -1: counted nowhere
    } cases[] = {
        {"just after midnight 13 days back", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 3, 23, 0, 0, 30), 0},
        {"just before that midnight", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 3, 22, 23, 59, 59), -1},
        {"after the 23-hour day", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 4, 1, 0, 30), 9},
        {"late on the short day", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 3, 31, 23, 30), 8},
        {"later today", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 4, 5, 23, 59), 13},
        {"tomorrow", berlinTime(2024, 4, 5, 10, 0), berlinTime(2024, 4, 6, 0, 0, 1), -1},
        {"after the 25-hour day", berlinTime(2024, 10, 30, 12, 0), berlinTime(2024, 10, 28, 23, 30), 11},
        {"on the 25-hour day's repeated hour", berlinTime(2024, 10, 30, 12, 0),
         QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buckets = Heatmap14Model::dayBuckets({run(c.run, 0)}, c.now, kHeatmapBerlin);
        ASSERT_EQ(buckets.size(), 14);
        int found = -1;
        for (const auto& bucket : buckets) {
            // A bucket's id must equal its place in the list, since the tests below index the list
            // by id. The pointer difference works only because the loop takes references; a copy
            // would have an unrelated address.
            EXPECT_EQ(bucket.id, &bucket - buckets.data());
            if (bucket.total > 0) {
                EXPECT_EQ(found, -1) << "counted twice";
                found = bucket.id;
            }
        }
        EXPECT_EQ(found, c.expectedIndex);
    }
}

TEST(Heatmap14Model, CountsTonesAndTooltips)
{
    const QDateTime now = berlinTime(2024, 3, 14, 12, 0);
    // Goes back whole days from noon, then shifts to the wanted hour: day(1, 9) is 13 March 12:00
    // minus 3 hours, so 09:00. Adding seconds keeps the wall hour because no Berlin clock change
    // falls between 1 and 14 March.
    const auto day = [&](int daysBack, int hour) { return now.addDays(-daysBack).addSecs((hour - 12) * 3600); };
    const QList<ExecutionLog> runs = {
        run(day(0, 1), 0), run(day(0, 2), 1), run(day(0, 3), 2), run(day(0, 4), std::nullopt), // today: mixed
        run(day(1, 9), 0),                                                                      // one success
        run(day(2, 9), 3), run(day(2, 10), -9),                                                 // all failed
        run(day(3, 9), std::nullopt),                                                           // only running
        run(day(4, 9), 0), run(day(4, 10), std::nullopt),                                       // running + success
    };
    const auto buckets = Heatmap14Model::dayBuckets(runs, now, kHeatmapBerlin);
    using Tone = Heatmap14Model::Tone;
    // Completed includes the failed runs: today has codes 0, 1 and 2 plus one run without a code,
    // so completed is 3, failed 2 and running 1. Success beside failure gives Warn, failures alone
    // give Danger, and -9 is a failure too. On 3/10 the finished success outweighs the run in
    // progress.
    const struct
    {
        int id;
        int total, completed, failed, running;
        Tone tone;
        const char* tooltip;
    } cases[] = {
        {13, 4, 3, 2, 1, Tone::Warn, "3/14 · 4 runs, 2 failed, 1 running"},
        {12, 1, 1, 0, 0, Tone::Success, "3/13 · 1 run"},
        {11, 2, 2, 2, 0, Tone::Danger, "3/12 · 2 runs, 2 failed"},
        {10, 1, 0, 0, 1, Tone::Running, "3/11 · 1 run, 1 running"},
        {9, 2, 1, 0, 1, Tone::Success, "3/10 · 2 runs, 1 running"},
        {0, 0, 0, 0, 0, Tone::Empty, "3/1 · no runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        const auto& b = buckets[c.id];
        // Id 13 is today, so id 9 lies four days back.
        EXPECT_EQ(b.day, now.toTimeZone(kHeatmapBerlin).date().addDays(c.id - 13));
        EXPECT_EQ(b.total, c.total);
        EXPECT_EQ(b.completed, c.completed);
        EXPECT_EQ(b.failed, c.failed);
        EXPECT_EQ(b.running, c.running);
        EXPECT_EQ(Heatmap14Model::tone(b, true), c.tone);
        EXPECT_EQ(Heatmap14Model::tooltip(b), QString::fromUtf8(c.tooltip));
    }
    EXPECT_EQ(Heatmap14Model::tone(buckets[0], false), Tone::EmptyInactive);
    // Activity decides only for empty days.
    EXPECT_EQ(Heatmap14Model::tone(buckets[12], false), Tone::Success);
}

TEST(RunDateHeatmap14Model, RunsWinOverDatesAndTheWorstOutcomeColours)
{
    using O = CodexAutomationRunOutcome;
    using Tone = RunDateHeatmap14Model::Tone;
    const QDateTime now = berlinTime(2024, 4, 5, 10, 0);
    const auto at = [](int d, int h) { return berlinTime(2024, 4, d, h, 0); };
    const QList<CodexAutomationRun> runs = {
        {at(5, 1), O::Failure, {}, {}}, {at(5, 2), O::PendingReview, {}, {}}, // failure beats pending review
        {at(4, 1), O::Success, {}, {}}, {at(4, 2), O::Success, {}, {}},
        {at(3, 1), O::PendingReview, {}, {}}, {at(2, 1), O::Unknown, {}, {}}, {at(2, 2), O::PendingReview, {}, {}},
        {berlinTime(2024, 4, 1, 0, 30), O::Success, {}, {}}, // first hour after the 23-hour day
        {at(6, 1), O::Failure, {}, {}},                       // after today: counted nowhere
    };
    // Five dates on 5 April, where the runs number two: a count of 5 would mean that the dates had
    // replaced the runs, and 7 that both had been added up.
    const QList<QDateTime> manyDates = {at(5, 3), at(5, 4), at(5, 5), at(5, 6), at(5, 7)};

    const auto buckets = RunDateHeatmap14Model::dayBuckets(manyDates, runs, now, kHeatmapBerlin);
    ASSERT_EQ(buckets.size(), 14);
    // One outcome colours and labels the whole day; on 4/2 Unknown outranks PendingReview.
    const struct
    {
        int id;
        int count;
        Tone tone;
        const char* tooltip;
    } cases[] = {
        {13, 2, Tone::Failure, "4/5 · 2 runs · 失敗"},
        {12, 2, Tone::Active, "4/4 · 2 runs · 成功"},
        {11, 1, Tone::PendingReview, "4/3 · 1 run · 確認待ち"},
        {10, 2, Tone::Unknown, "4/2 · 2 runs · 不明"},
        {9, 1, Tone::Active, "4/1 · 1 run · 成功"},
        {8, 0, Tone::Empty, "3/31 · no runs"},
    };
    // Nine runs go in and the one on 6 April is dropped, which leaves 8. The sum also catches
    // stray counts in days that the table below does not list.
    int total = 0;
    for (const auto& b : buckets) {
        total += b.count;
    }
    EXPECT_EQ(total, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        EXPECT_EQ(buckets[c.id].count, c.count);
        EXPECT_EQ(RunDateHeatmap14Model::tone(buckets[c.id]), c.tone);
        EXPECT_EQ(RunDateHeatmap14Model::tooltip(buckets[c.id]), QString::fromUtf8(c.tooltip));
    }
    EXPECT_EQ(buckets[13].outcomes, (QList<O>{O::Failure, O::PendingReview}));

    // Without runs the dates count, with no outcome: the caller's colour and no label.
    const auto fromDates =
        RunDateHeatmap14Model::dayBuckets(manyDates + QList<QDateTime>{at(1, 23)}, {}, now, kHeatmapBerlin);
    EXPECT_EQ(fromDates[13].count, 5);
    EXPECT_EQ(RunDateHeatmap14Model::tone(fromDates[13]), Tone::Active);
    EXPECT_EQ(RunDateHeatmap14Model::tooltip(fromDates[13]), QStringLiteral("4/5 · 5 runs"));
    // The extra date at 23:00 on 1 April still lands on that day, four places before today.
    EXPECT_EQ(fromDates[9].count, 1);
}

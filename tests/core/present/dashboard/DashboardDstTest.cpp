#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/DashboardTopJobs.h"
#include "core/present/dashboard/ScheduleOverview.h"

#include "DashboardFixture.h"

#include <gtest/gtest.h>

// Runs in Europe/Berlin: clocks go forward on 2026-03-29 at 02:00 and back on 2026-10-25 at 03:00.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;
using test::DashboardFixture;
using test::localDateTime;

QDateTime utc(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
}

TEST(DashboardDst, WindowEnd_TheNextMarkAcrossBothChanges)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const struct
    {
        const char* name;
        QDateTime now;
        QDateTime end;
    } cases[] = {
        // 01:50 CET: the hour after 01:00 is 03:00 CEST.
        {"spring", utc(3, 29, 0, 50), utc(3, 29, 1, 0)},
        // 02:05 and 02:45 on the first pass (CEST) end on that pass, not an hour later on the second.
        {"first pass, within the hour", utc(10, 25, 0, 5), utc(10, 25, 0, 20)},
        {"first pass, next hour", utc(10, 25, 0, 45), utc(10, 25, 1, 0)},
        {"second pass", utc(10, 25, 1, 45), utc(10, 25, 2, 0)},
        {"second pass, within the hour", utc(10, 25, 1, 5), utc(10, 25, 1, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime end = DashboardMetrics::ceilToTwentyMinute(c.now, zone);
        EXPECT_EQ(end.toMSecsSinceEpoch(), c.end.toMSecsSinceEpoch());
    }
}

TEST(DashboardDst, Window_TwentyFourElapsedHoursAcrossTheSpringChange)
{
    DashboardFixture f(utc(3, 29, 8, 5).toLocalTime()); // 10:05 CEST
    const DashboardMetrics m = DashboardMetrics::compute({}, {}, f.data.now, f.data.timeZone);
    ASSERT_EQ(m.runBuckets.size(), 72);
    EXPECT_EQ(m.runBuckets.first().start.secsTo(m.runBuckets.last().end()), 86400);
    // 24 elapsed hours back from 10:20 CEST is 09:20 CET the day before.
    EXPECT_EQ(ScheduleOverview::axisLabels(m.runBuckets, f.data.timeZone),
              (QStringList{u"09:20"_s, u"15:20"_s, u"21:20"_s, u"04:20"_s, u"10:20"_s}));
}

TEST(DashboardDst, TopJobs_SevenCalendarDaysAreNotSevenTimes86400Seconds)
{
    const QDateTime now = localDateTime(2026, 4, 1, 12, 0);
    EXPECT_EQ(DashboardTopJobs::windowStart(now, QTimeZone::systemTimeZone()), localDateTime(2026, 3, 25, 12, 0));

    DashboardFixture f(now);
    f.addJob(u"a"_s);
    f.addRun(u"a"_s, 7 * 86400 - 3600, 0); // 12:00 CET on 25 March: the window start itself
    f.addRun(u"a"_s, 7 * 86400, 0);        // 11:00 CET: before it
    const auto card = DashboardTopJobs::card(
        f.data, DashboardMetrics::compute(f.data.jobs, f.data.logsByJob, f.data.now, f.data.timeZone));
    ASSERT_EQ(card.entries.size(), 1);
    EXPECT_EQ(card.entries.at(0).runs, 1);
}

} // namespace
} // namespace velmora

// Retention counts calendar days in the clock's zone (Europe/Berlin here), so the wall-clock time survives the
// daylight-saving changes.
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/TempHome.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace velmora;

namespace {

// The zone is built once, on the first call, and the same object is handed out by reference after
// that.
const QTimeZone& berlinZone()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

QDateTime berlin(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlinZone());
}

// Passes the Berlin zone whatever zone `now` carries, so a time given in UTC is still counted on
// Berlin's clock.
std::optional<QDateTime> cutoff(const QDateTime& now, qint64 days)
{
    return SettingsStore::retentionCutoff(now, days, berlinZone());
}

} // namespace

TEST(RetentionCutoff, KeepsTheWallClockTimeAcrossDaylightSavingChanges)
{
    struct Case
    {
        const char* name;
        QDateTime now;
        qint64 days;
        QDateTime expected;
        // Elapsed hours from the cutoff to now, negative when the cutoff lies ahead. Noon on 30
        // March is 11:00 UTC and noon on 31 March is 10:00 UTC, so that one calendar day is 23
        // hours.
        qint64 hoursBack;
    };
    const Case cases[] = {
        {"over the spring change", berlin(2024, 3, 31, 12, 0), 1, berlin(2024, 3, 30, 12, 0), 23},
        {"over the autumn change", berlin(2024, 10, 27, 12, 0), 1, berlin(2024, 10, 26, 12, 0), 25},
        {"thirty days over spring", berlin(2024, 4, 15, 9, 0), 30, berlin(2024, 3, 16, 9, 0), 30 * 24 - 1},
        {"zero days", berlin(2024, 3, 31, 12, 0), 0, berlin(2024, 3, 31, 12, 0), 0},
        {"negative days look ahead", berlin(2024, 3, 30, 12, 0), -1, berlin(2024, 3, 31, 12, 0), -23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> found = cutoff(c.now, c.days);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.expected);
        EXPECT_EQ(found->time(), c.now.time());
        EXPECT_EQ(found->secsTo(c.now), c.hoursBack * 3600);
    }
    // The same instant given in UTC is taken on the zone's clock; in UTC itself a day is 24 hours.
    EXPECT_EQ(cutoff(berlin(2024, 3, 31, 12, 0).toUTC(), 1), berlin(2024, 3, 30, 12, 0));
    const QDateTime utcNow = berlin(2024, 3, 31, 12, 0).toUTC();
    // Now is 10:00 UTC, and a UTC day has no clock change, so the cutoff is 10:00 UTC the day
    // before, not the 11:00 UTC that Berlin's calendar gives.
    EXPECT_EQ(SettingsStore::retentionCutoff(utcNow, 1, QTimeZone::utc()), utcNow.addSecs(-86400));
    // A default-constructed zone is invalid and gives no cutoff, rather than falling back to
    // another zone.
    EXPECT_EQ(SettingsStore::retentionCutoff(utcNow, 1, QTimeZone()), std::nullopt);
}

TEST(RetentionCutoff, ALandingInTheSpringGapStaysValid)
{
    // 2024-03-31 02:30 does not exist in Berlin.
    const std::optional<QDateTime> found = cutoff(berlin(2024, 4, 1, 2, 30), 1);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->isValid());
    EXPECT_EQ(found->date(), QDate(2024, 3, 31));
    // One day back from 02:30 on 1 April lands between 02:00 and 03:00, the hour the clocks skip.
    // The time moves on by that hour to 03:30 and the date stays.
    EXPECT_EQ(found->time(), QTime(3, 30));
}

TEST(RetentionCutoff, NoDateForPeriodsTheCalendarCannotHold)
{
    const QDateTime now = berlin(2024, 3, 31, 12, 0);
    EXPECT_EQ(cutoff(now, std::numeric_limits<qint64>::min()), std::nullopt);
    EXPECT_EQ(cutoff(now, std::numeric_limits<qint64>::max()), std::nullopt);
    // Unlike min(), this value can be negated without overflow, so here it is the reach of the
    // calendar that refuses it.
    EXPECT_EQ(cutoff(now, std::numeric_limits<qint64>::min() + 1), std::nullopt);
    EXPECT_EQ(cutoff(now, qint64(1'000'000'000)), std::nullopt);
    EXPECT_EQ(cutoff(now, -qint64(3'000'000)), std::nullopt);

    // About a thousand years back is still within reach, so a long period is not refused as such.
    const std::optional<QDateTime> longAgo = cutoff(now, 365'000);
    ASSERT_TRUE(longAgo.has_value());
    EXPECT_EQ(longAgo->date(), QDate(2024, 3, 31).addDays(-365'000));
    EXPECT_EQ(longAgo->time(), QTime(12, 0));
}

TEST(RetentionCutoff, PruneHandsTheCalendarCutoffToTheDatabase)
{
    test::TempHome home;
    SettingsFile file;
    test::FakeLoginItem loginItem;
    test::FakeClock clock(berlin(2024, 3, 31, 12, 0), berlinZone());
    std::mutex mutex;
    QList<QDateTime> cutoffs;
    // The first function counts and the second deletes; pruning must reach the second.
    SettingsStore::RunDatabase database{[](const QDateTime&) -> qint64 { return 0; },
                                        [&](const QDateTime& cutoff) -> qint64 {
                                            std::lock_guard lock(mutex);
                                            cutoffs.append(cutoff);
                                            return 0;
                                        }};
    SettingsStore store(file, loginItem, clock, database);
    store.setLogRetentionDays(1);
    store.pruneExpiredLogs().waitForFinished();
    // Taken after the wait, because the delete function needs this mutex to record the cutoff and
    // would block if the test held it earlier.
    std::lock_guard lock(mutex);
    ASSERT_EQ(cutoffs.size(), 1);
    // Noon in Berlin on 30 March is still winter time, one hour ahead of UTC. A plain 24 hours
    // back would give 10:00 UTC instead.
    EXPECT_EQ(cutoffs.at(0).toUTC(), QDateTime(QDate(2024, 3, 30), QTime(11, 0), Qt::UTC));
}

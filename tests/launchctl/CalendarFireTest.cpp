/*
 * Checks nextCalendarFire, which gets calendar entries and a time and gives the first matching
 * minute strictly after it, or none. utc builds the fixed moments and entry the rules; both tests
 * start from Thursday 2026-01-01 10:30.
 */
#include "launchctl/JobDefinition.h"

#include <gtest/gtest.h>

#include <ctime>

// Runs in UTC.
namespace velmora::launchd {
namespace {

std::time_t utc(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC whatever zone the process has, where mktime would use local
    // time.
    return timegm(&t);
}

using Field = std::optional<int>;

// An unset field matches every value. The month comes last, after the weekday, so February 29th is
// entry(0, 0, 29, {}, 2).
CalendarEntry entry(Field minute, Field hour, Field day = {}, Field weekday = {}, Field month = {})
{
    CalendarEntry e;
    e.minute = minute;
    e.hour = hour;
    e.day = day;
    e.weekday = weekday;
    e.month = month;
    return e;
}

// The leap-year case needs a search of more than two years, as neither 2026 nor 2027 has a
// February 29th.
TEST(CalendarFire, NextMatchingMinuteAfterTheGivenTime)
{
    // Thursday 2026-01-01 10:30 UTC.
    const std::time_t after = utc(2026, 1, 1, 10, 30);
    struct Case
    {
        const char* what;
        CalendarEntry entry;
        std::time_t expected;
    };
    const Case cases[] = {
        {"every minute", entry({}, {}), utc(2026, 1, 1, 10, 31)},
        {"minute 0 of every hour", entry(0, {}), utc(2026, 1, 1, 11, 0)},
        {"daily at 09:15", entry(15, 9), utc(2026, 1, 2, 9, 15)},
        {"the 15th at 00:00", entry(0, 0, 15), utc(2026, 1, 15, 0, 0)},
        {"Mondays at 08:00", entry(0, 8, {}, 1), utc(2026, 1, 5, 8, 0)},
        {"Sundays at 08:00", entry(0, 8, {}, 0),
         utc(2026, 1, 4, 8, 0)},
        // Day and weekday both given: whichever comes first, as cron does (the 20th is a Tuesday).
        {"the 20th or Saturdays", entry(0, 12, 20, 6), utc(2026, 1, 3, 12, 0)},
        {"the 2nd or Sundays", entry(0, 12, 2, 0), utc(2026, 1, 2, 12, 0)},
        {"February 29th waits for the leap year", entry(0, 0, 29, {}, 2),
         utc(2028, 2, 29, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::time_t> next = nextCalendarFire({c.entry}, after);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, c.expected);
    }
}

TEST(CalendarFire, SeveralEntriesTakeTheEarliestAndAnImpossibleDateNeverFires)
{
    const std::time_t after = utc(2026, 1, 1, 10, 30);
    const std::vector<CalendarEntry> both{entry(0, 18), entry(45, 10)};
    // The entry listed second wins with 10:45, ahead of 18:00, so the list need not be sorted.
    EXPECT_EQ(nextCalendarFire(both, after), utc(2026, 1, 1, 10, 45));
    // April has no 31st in any year, so the search has to end by itself and give none.
    EXPECT_EQ(nextCalendarFire({entry(0, 0, 31, {}, 4)}, after), std::nullopt);
    EXPECT_EQ(nextCalendarFire({}, after), std::nullopt);
}

} // namespace
} // namespace velmora::launchd

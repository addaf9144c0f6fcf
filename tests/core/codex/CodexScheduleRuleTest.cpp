// Rules are read in Europe/Berlin: summer time starts 2024-03-31 02:00 and ends 2024-10-27 03:00.
#include "core/codex/CodexScheduleRule.h"
#include "core/codex/CodexAutomation.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Built on first use and kept until the program ends, so the returned reference stays valid.
const QTimeZone& berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// Takes Berlin wall clock time; the zone supplies the offset, +02:00 in May and +01:00 in winter.
QDateTime berlinDateTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
}

// Goes through CodexAutomation instead of building the rule directly, so the way from its rrule
// text to nextRun is tested too. An empty optional means there is no next run.
std::optional<QDateTime> next(const char* rule, const QDateTime& after)
{
    CodexAutomation a;
    a.rrule = QString::fromUtf8(rule);
    return a.nextRun(after, berlin());
}

} // namespace

// Parts are split at ';' and then at the first '=' after the key, so "A=B=C" keeps "B=C" as its
// value. Leading '=' signs are skipped, and a part lacking a key or a value is dropped. Spaces
// stay: " BYHOUR " is a different key from BYHOUR.
TEST(CodexScheduleRule, PartsUpperCaseKeysAndKeepValuesRaw)
{
    const struct
    {
        const char* rule;
        QHash<QString, QString> parts;
    } cases[] = {
        {"FREQ=DAILY", {{QStringLiteral("FREQ"), QStringLiteral("DAILY")}}},
        {"freq=daily; byhour = 9",
         {{QStringLiteral("FREQ"), QStringLiteral("daily")}, {QStringLiteral(" BYHOUR "), QStringLiteral(" 9")}}},
        {"A=B=C", {{QStringLiteral("A"), QStringLiteral("B=C")}}},
        {"==X=1;;Y=;=Z;NOEQUALS", {{QStringLiteral("X"), QStringLiteral("1")}}},
        {"", {}},
        // A key named twice is contradictory: the whole rule yields nothing.
        {"FREQ=DAILY;freq=WEEKLY;BYHOUR=9", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexScheduleRule(QString::fromUtf8(c.rule)).parts(), c.parts) << c.rule;
    }
}

// Missing hour, minute and second count as 0, so a bare FREQ=DAILY runs at midnight. Keys ignore
// case but frequency values do not: freq=DAILY works and FREQ=daily gives no run. Daily rules
// ignore INTERVAL and BYDAY: from Tuesday 7 May, INTERVAL=2;BYDAY=MO still gives Wednesday 8 May.
TEST(CodexScheduleRule, NextRunTable)
{
    const struct
    {
        // Hours, minutes and seconds are added as offsets, not checked as clock fields. BYHOUR=24
        // on 6 May is 7 May 00:00, 09:00 plus 75 minutes is 10:15, and second -1 turns 09:00:00
        // into 08:59:59. An hour that is not a number, such as x, is dropped. For weekly rules an
        // unknown day such as 1MO does not restrict the days, so the next day is taken.
        const char* rule;
        // The run has to be strictly later than this time. Hourly rules start from its full hour:
        // after 10:30 with INTERVAL=3 the steps are 10:00, 13:00, so 13:00 is next, and after
        // exactly 13:00 it is 16:00. An interval below 1 steps by one hour, and BYHOUR and BYDAY
        // have no effect.
        QDateTime after;
        std::optional<QDateTime> expected;
    } cases[] = {
        // daily: strictly later, hours ascending, rolls to the next day
        {"FREQ=DAILY;BYHOUR=9,18;BYMINUTE=0", berlinDateTime(2024, 5, 6, 8, 59, 59), berlinDateTime(2024, 5, 6, 9, 0)},
        {"FREQ=DAILY;BYHOUR=18,9;BYMINUTE=0", berlinDateTime(2024, 5, 6, 9, 0), berlinDateTime(2024, 5, 6, 18, 0)},
        {"FREQ=DAILY;BYHOUR=9,18;BYMINUTE=0", berlinDateTime(2024, 5, 6, 18, 0, 1), berlinDateTime(2024, 5, 7, 9, 0)},
        {"freq=DAILY;BYHOUR=9", berlinDateTime(2024, 5, 6, 8, 0), berlinDateTime(2024, 5, 6, 9, 0)},
        {"FREQ=DAILY;BYHOUR=24,x", berlinDateTime(2024, 5, 6, 8, 0), berlinDateTime(2024, 5, 7, 0, 0)},
        {"FREQ=DAILY", berlinDateTime(2024, 5, 6, 8, 0), berlinDateTime(2024, 5, 7, 0, 0)},
        {"FREQ=DAILY;INTERVAL=2;BYDAY=MO", berlinDateTime(2024, 5, 7, 8, 0), berlinDateTime(2024, 5, 8, 0, 0)},
        {"FREQ=DAILY;BYHOUR=9;BYSECOND=15", berlinDateTime(2024, 5, 6, 9, 0, 10), berlinDateTime(2024, 5, 6, 9, 0, 15)},
        // minutes past 59 roll over instead of being refused
        {"FREQ=DAILY;BYHOUR=9;BYMINUTE=75", berlinDateTime(2024, 5, 6, 8, 0), berlinDateTime(2024, 5, 6, 10, 15)},
        {"FREQ=DAILY;BYHOUR=9;BYSECOND=-1", berlinDateTime(2024, 5, 6, 8, 0), berlinDateTime(2024, 5, 6, 8, 59, 59)},
        // weekly (2024-05-06 is a Monday)
        {"FREQ=WEEKLY;BYDAY=MO;BYHOUR=9", berlinDateTime(2024, 5, 6, 10, 0), berlinDateTime(2024, 5, 13, 9, 0)},
        {"FREQ=WEEKLY;BYDAY=mo,,WE;BYHOUR=9", berlinDateTime(2024, 5, 6, 10, 0), berlinDateTime(2024, 5, 8, 9, 0)},
        {"FREQ=WEEKLY;BYDAY=SU;BYHOUR=9", berlinDateTime(2024, 5, 6, 10, 0), berlinDateTime(2024, 5, 12, 9, 0)},
        {"FREQ=WEEKLY;BYDAY=1MO;BYHOUR=9", berlinDateTime(2024, 5, 6, 10, 0), berlinDateTime(2024, 5, 7, 9, 0)},
        {"FREQ=WEEKLY;BYHOUR=8", berlinDateTime(2024, 5, 6, 10, 0), berlinDateTime(2024, 5, 7, 8, 0)},
        // hourly: counted from the hour that contains `after`
        {"FREQ=HOURLY;BYMINUTE=30", berlinDateTime(2024, 5, 6, 10, 29), berlinDateTime(2024, 5, 6, 10, 30)},
        {"FREQ=HOURLY;BYMINUTE=30", berlinDateTime(2024, 5, 6, 10, 30), berlinDateTime(2024, 5, 6, 11, 30)},
        {"FREQ=HOURLY;INTERVAL=3", berlinDateTime(2024, 5, 6, 10, 30), berlinDateTime(2024, 5, 6, 13, 0)},
        {"FREQ=HOURLY;INTERVAL=3", berlinDateTime(2024, 5, 6, 13, 0), berlinDateTime(2024, 5, 6, 16, 0)},
        {"FREQ=HOURLY;INTERVAL=0", berlinDateTime(2024, 5, 6, 10, 30), berlinDateTime(2024, 5, 6, 11, 0)},
        {"FREQ=HOURLY;INTERVAL=-2", berlinDateTime(2024, 5, 6, 10, 30), berlinDateTime(2024, 5, 6, 11, 0)},
        {"FREQ=HOURLY;INTERVAL=+2;BYHOUR=5;BYDAY=SU", berlinDateTime(2024, 5, 6, 10, 30),
         berlinDateTime(2024, 5, 6, 12, 0)},
        // no frequency
        {"FREQ=daily;BYHOUR=9", berlinDateTime(2024, 5, 6, 8, 0), std::nullopt},
        {"FREQ=MONTHLY;BYMONTHDAY=1", berlinDateTime(2024, 5, 6, 8, 0), std::nullopt},
        {"", berlinDateTime(2024, 5, 6, 8, 0), std::nullopt},
        {"FREQ=DAILY;freq=DAILY", berlinDateTime(2024, 5, 6, 8, 0), std::nullopt},
        // an offset beyond any date cannot be formed
        {"FREQ=DAILY;BYMINUTE=9223372036854775807", berlinDateTime(2024, 5, 6, 8, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " after " + c.after.toString(Qt::ISODate).toStdString());
        const std::optional<QDateTime> result = next(c.rule, c.after);
        // Fatal on a mismatch, so that c.expected holds a value wherever it is dereferenced below.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            // The ISO text shows wall clock and offset but no milliseconds; the comparison after
            // it covers the exact instant but not the offset. Together they cover both.
            EXPECT_EQ(result->toString(Qt::ISODate), c.expected->toString(Qt::ISODate));
            EXPECT_EQ(*result, *c.expected);
        }
    }
}

TEST(CodexScheduleRule, NextRunSkipsTheDaylightSavingGapAndKeepsElapsedHours)
{
    // 02:30 does not exist on 2024-03-31 in Berlin: that day is passed over.
    EXPECT_EQ(next("FREQ=DAILY;BYHOUR=2;BYMINUTE=30", berlinDateTime(2024, 3, 30, 3, 0)),
              berlinDateTime(2024, 4, 1, 2, 30));
    // Other hours of the short day still run.
    EXPECT_EQ(next("FREQ=DAILY;BYHOUR=2,4", berlinDateTime(2024, 3, 31, 0, 0)), berlinDateTime(2024, 3, 31, 4, 0));
    // One hour after 01:00 winter time is 03:00 summer time.
    const std::optional<QDateTime> hourly = next("FREQ=HOURLY", berlinDateTime(2024, 3, 31, 1, 30));
    // 01:30 lies in the hour starting 01:00+01:00, which is 00:00 UTC. One elapsed hour later is
    // 01:00 UTC, shown as 03:00+02:00. Adding to the wall clock instead would land on 02:00, which
    // does not exist that day.
    ASSERT_TRUE(hourly);
    EXPECT_EQ(hourly->toString(Qt::ISODate), QStringLiteral("2024-03-31T03:00:00+02:00"));

    // The repeated hour in October: 02:30 is formed once, strictly later than midnight, and the day after
    // comes next.
    const QDateTime midnight = berlinDateTime(2024, 10, 27, 0, 0);
    // On this day 02:30 comes at 00:30 UTC with offset +02:00 and again at 01:30 UTC with +01:00.
    const std::optional<QDateTime> repeated = next("FREQ=DAILY;BYHOUR=2;BYMINUTE=30", midnight);
    ASSERT_TRUE(repeated);
    // Checked field by field, because a QDateTime built from the ambiguous 02:30 would not say
    // which of the two is meant.
    EXPECT_EQ(repeated->time(), QTime(2, 30));
    EXPECT_EQ(repeated->date(), QDate(2024, 10, 27));
    EXPECT_EQ(repeated->offsetFromUtc(), 3600); // the second 02:30, on every call
    // Starting from the run just found must move on to the next day, or a scheduler feeding each
    // result back in would stay on the same date.
    const std::optional<QDateTime> following = next("FREQ=DAILY;BYHOUR=2;BYMINUTE=30", *repeated);
    ASSERT_TRUE(following);
    EXPECT_EQ(following->toString(Qt::ISODate), QStringLiteral("2024-10-28T02:30:00+01:00"));
    EXPECT_EQ(*following, berlinDateTime(2024, 10, 28, 2, 30));
}

TEST(CodexScheduleRule, TheZoneDecidesTheWallClockAndAnInvalidOneHasNoRun)
{
    // 07:30 UTC is 09:30 in Berlin (past today's 09:00) and 03:30 in New York (before it).
    const QDateTime after(QDate(2024, 5, 6), QTime(7, 30), Qt::UTC);
    // One rule object serves all three calls: the zone belongs to the call, not to the rule.
    const CodexScheduleRule rule(QStringLiteral("FREQ=DAILY;BYHOUR=9"));
    const QTimeZone newYork("America/New_York");
    EXPECT_EQ(rule.nextRun(after, berlin()), berlinDateTime(2024, 5, 7, 9, 0));
    EXPECT_EQ(rule.nextRun(after, newYork), QDateTime(QDate(2024, 5, 6), QTime(9, 0), newYork));
    // A default constructed QTimeZone is invalid, so no wall clock time can be formed.
    EXPECT_EQ(rule.nextRun(after, QTimeZone()), std::nullopt);
}

// Stepping hour by hour from the first offset would take about ten billion steps, so the number of
// intervals has to be calculated.
TEST(CodexScheduleRule, HourlySearchWithFarOffMinuteIsComputedNotLooped)
{
    const QDateTime after = berlinDateTime(2024, 5, 6, 10, 30);
    const struct
    {
        // In the first row the extra -20 minutes move the runs to minute 40, and the first after
        // 10:30 is 10:40. In the second, -7200000000000 seconds is two billion hours, a multiple
        // of the 2 hour interval, so the steps stay on 10:00, 12:00.
        const char* rule;
        QDateTime expected;
    } cases[] = {
        // -(6*10^11) minutes is a whole number of hours back, so the runs stay on the full hour.
        {"FREQ=HOURLY;BYMINUTE=-600000000020", berlinDateTime(2024, 5, 6, 10, 40)},
        {"FREQ=HOURLY;INTERVAL=2;BYSECOND=-7200000000000", berlinDateTime(2024, 5, 6, 12, 0)},
        // An offset that overflows starts from `after` itself.
        {"FREQ=HOURLY;BYMINUTE=9223372036854775807", berlinDateTime(2024, 5, 6, 11, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::optional<QDateTime> result = next(c.rule, after);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->toString(Qt::ISODate), c.expected.toString(Qt::ISODate));
    }
}

// Daily hours are sorted and padded, so 18,9 with minute 5 reads 09:05, 18:05. Days keep the order
// and repeats of the rule, and an unknown code such as 1MO is shown as written. Seconds are left
// out. A rule without a usable frequency is shown as its raw text, and an empty one gets a fixed
// phrase.
TEST(CodexScheduleRule, DescriptionTable)
{
    const struct
    {
        const char* rule;
        // Daily times are joined with the Japanese comma and weekly times with ", ", so the two
        // forms are not interchangeable here.
        const char* description;
    } cases[] = {
        {"FREQ=DAILY;BYHOUR=18,9;BYMINUTE=5", "毎日 09:05、18:05"},
        {"FREQ=DAILY", "毎日"},
        {"FREQ=DAILY;BYHOUR=24,x", "毎日 24:00"},
        {"FREQ=DAILY;INTERVAL=2;BYDAY=MO", "毎日"},
        {"FREQ=DAILY;BYHOUR=9;BYSECOND=30", "毎日 09:00"},
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR;BYHOUR=9;BYMINUTE=30", "月・水・金曜日 09:30"},
        {"FREQ=WEEKLY;BYDAY=mo;BYHOUR=9,21", "月曜日 09:00, 21:00"},
        {"FREQ=WEEKLY;BYHOUR=8", "毎週 08:00"},
        {"FREQ=WEEKLY;BYDAY=1MO,MO,MO;BYHOUR=9", "1MO・月・月曜日 09:00"},
        {"FREQ=WEEKLY;BYDAY=SU,SA", "日・土曜日"},
        {"FREQ=HOURLY;INTERVAL=3", "3時間ごと"},
        {"FREQ=HOURLY;INTERVAL=+3", "3時間ごと"},
        {"FREQ=HOURLY;INTERVAL=0", "0時間ごと"},
        {"FREQ=HOURLY;INTERVAL=x", "毎時"},
        {"FREQ=HOURLY", "毎時"},
        {"FREQ=MONTHLY;BYMONTHDAY=1", "FREQ=MONTHLY;BYMONTHDAY=1"},
        {"FREQ=daily", "FREQ=daily"},
        {"FREQ=DAILY;freq=WEEKLY", "FREQ=DAILY;freq=WEEKLY"},
        {"", "スケジュールなし"},
    };
    for (const auto& c : cases) {
        CodexAutomation a;
        a.rrule = QString::fromUtf8(c.rule);
        EXPECT_EQ(a.scheduleDescription(), QString::fromUtf8(c.description)) << c.rule;
    }
}

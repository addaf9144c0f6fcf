// Built once per pinned time zone (TZ in the test's environment); the daylight-saving cases pick that zone's dates.
#include "core/schedule/CronParser.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using velmora::CronParser;

namespace {

/** A local wall-clock time, "yyyy-MM-dd HH:mm[:ss[.zzz]]". */
QDateTime wall(const char* text)
{
    const QString s = QString::fromLatin1(text);
    const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(s.mid(11), s.size() > 19 ? u"HH:mm:ss.zzz"_s
                                                      : s.size() > 16 ? u"HH:mm:ss"_s
                                                                      : u"HH:mm"_s);
    const QDateTime result(date, time);
    EXPECT_TRUE(result.isValid()) << text;
    return result;
}

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text) + u'Z', Qt::ISODate);
}

std::string shown(const std::optional<QDateTime>& value)
{
    return value ? value->toString(u"yyyy-MM-dd HH:mm:ss t"_s).toStdString() + " ("
            + value->toUTC().toString(Qt::ISODate).toStdString() + ")"
                 : std::string("none");
}

/** Daylight-saving dates of the zone this executable runs in. */
struct ZoneDates
{
    const char* springEve;     // evening before the clocks go forward
    const char* beforeGap;     // last wall minute before the gap
    const char* gapEnd;        // first wall minute after the gap
    const char* afterGap;      // the day after the change, at the gap's hour and half past
    const char* fallDay;       // midnight on the day the clocks go back
    int repeatedHour;          // the wall hour that occurs twice
    const char* firstPassUtc;  // half past the repeated hour, first pass
    const char* secondPassUtc; // half past the repeated hour, second pass
    const char* nextDay;       // the day after, half past the repeated hour
};

std::optional<ZoneDates> zoneDates()
{
    const QByteArray zone = qgetenv("TZ");
    if (zone == "Europe/Berlin") {
        return ZoneDates{"2025-03-29 22:00", "2025-03-30 01:59", "2025-03-30 03:00", "2025-03-31 02:30", "2025-10-26 00:00",
                2, "2025-10-26T00:30:00", "2025-10-26T01:30:00", "2025-10-27 02:30"};
    }
    if (zone == "America/New_York") {
        return ZoneDates{"2025-03-08 22:00", "2025-03-09 01:59", "2025-03-09 03:00", "2025-03-10 02:30", "2025-11-02 00:00",
                1, "2025-11-02T05:30:00", "2025-11-02T06:30:00", "2025-11-03 01:30"};
    }
    ADD_FAILURE() << "these tests need TZ set to Europe/Berlin or America/New_York, not '" << zone.constData() << "'";
    return std::nullopt;
}

} // namespace

TEST(CronNextRun, FindsTheFirstMatchingMinuteAfterTheGivenOne)
{
    struct Case
    {
        QString expression;
        const char* after;
        const char* expected; // nullptr: no next run
    };
    const std::vector<Case> cases{
        {u"0 9 * * *"_s, "2025-06-10 09:00:00", "2025-06-11 09:00"},
        {u"0 9 * * *"_s, "2025-06-10 09:00:59.999", "2025-06-11 09:00"},
        {u"0 9 * * *"_s, "2025-06-10 08:59:30", "2025-06-10 09:00"},
        {u"0 9 * * *"_s, "2025-06-10 08:59:59.999", "2025-06-10 09:00"},
        {u"*/5 * * * *"_s, "2025-06-10 10:02:59", "2025-06-10 10:05"},
        {u"* * * * *"_s, "2025-06-10 23:59:00", "2025-06-11 00:00"},
        {u"30 23 * * *"_s, "2025-06-10 23:30:00", "2025-06-11 23:30"},
        {u"0 0 1 1 *"_s, "2025-12-31 23:59:30", "2026-01-01 00:00"},
        // day OR weekday when both are restricted, AND otherwise
        {u"0 0 1 * 1"_s, "2025-10-28 12:00", "2025-11-01 00:00"}, // a Saturday the 1st
        {u"0 0 1 * 1"_s, "2025-06-10 12:00", "2025-06-16 00:00"}, // a Monday
        {u"0 0 */1 * 1"_s, "2025-06-10 12:00", "2025-06-11 00:00"},
        {u"0 0 1 * *"_s, "2025-06-10 12:00", "2025-07-01 00:00"},
        {u"0 0 * * mon"_s, "2025-06-10 12:00", "2025-06-16 00:00"},
        {u"0 0 13 * fri"_s, "2025-06-10 12:00", "2025-06-13 00:00"},
        {u"0 0 31 * *"_s, "2025-04-01 00:00", "2025-05-31 00:00"},
        {u"0 0 31 * *"_s, "2025-05-31 00:00", "2025-07-31 00:00"},
        {u"0 12 15 3,9 *"_s, "2025-04-01 00:00", "2025-09-15 12:00"},
        {u"0 0 * feb mon"_s, "2025-06-01 00:00", "2026-02-02 00:00"},
        {u"0 0 1 jan,jul *"_s, "2025-02-10 00:00", "2025-07-01 00:00"},
        {u"59 23 31 12 *"_s, "2025-12-31 23:59:00", "2026-12-31 23:59"},
        // the 367-day window: offsets 0 to 366 from the first candidate's day
        {u"0 0 29 2 *"_s, "2025-03-01 00:00", nullptr},
        {u"0 0 29 2 *"_s, "2027-03-01 00:00", "2028-02-29 00:00"},
        {u"0 0 29 2 *"_s, "2027-02-28 12:00", "2028-02-29 00:00"},
        {u"0 0 29 2 *"_s, "2027-02-27 12:00", nullptr},
        {u"0 0 30 2 *"_s, "2025-01-01 00:00", nullptr},
        {u"@hourly"_s, "2025-06-10 10:00:00", "2025-06-10 11:00"},
        {u"@weekly"_s, "2025-06-10 10:00:00", "2025-06-15 00:00"},
        {u"61 * * * *"_s, "2025-06-10 10:00:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.toStdString() + " after " + c.after);
        const auto next = CronParser::nextExecution(c.expression, wall(c.after));
        if (c.expected == nullptr) {
            EXPECT_FALSE(next) << shown(next);
        } else {
            ASSERT_TRUE(next);
            EXPECT_EQ(*next, wall(c.expected)) << shown(next);
        }
    }
}

TEST(CronNextRun, AgreesWithAMinuteByMinuteScan)
{
    const QStringList expressions{
        u"* * * * *"_s,        u"*/7 * * * *"_s,      u"5,35 */3 * * *"_s,   u"0 9-17 * * mon-fri"_s,
        u"15 10 1-7 * sun"_s,  u"0 0 */2 * *"_s,      u"45 23 * * 0,6"_s,    u"0 12 10,20 * 3"_s,
        u"@daily"_s,           u"30 4 12 jun *"_s,    u"59 23 30 6 *"_s,     u"0 6 * * 7"_s,
    };
    const QDateTime from = wall("2025-06-01 00:00");
    const QDateTime until = wall("2025-06-22 00:00");
    for (const QString& expression : expressions) {
        SCOPED_TRACE(expression.toStdString());
        const auto parsed = CronParser::parse(expression);
        ASSERT_TRUE(parsed);
        std::optional<QDateTime> next = parsed->nextDate(from);
        for (qint64 ms = from.toMSecsSinceEpoch() + 60'000; ms < until.toMSecsSinceEpoch(); ms += 60'000) {
            const QDateTime minute = QDateTime::fromMSecsSinceEpoch(ms);
            if (!parsed->matches(minute)) {
                continue;
            }
            ASSERT_TRUE(next) << "missed " << shown(minute);
            ASSERT_EQ(*next, minute) << shown(next) << " instead of " << shown(minute);
            next = parsed->nextDate(minute);
        }
        ASSERT_TRUE(next);
        EXPECT_GE(*next, until);
    }
}

TEST(CronNextRun, ReadsTheInstantWhateverItsTimeSpec)
{
    const QDateTime local = wall("2025-06-10 08:59:30");
    const auto fromLocal = CronParser::nextExecution(u"0 9 * * *"_s, local);
    const auto fromUtc = CronParser::nextExecution(u"0 9 * * *"_s, local.toUTC());
    ASSERT_TRUE(fromLocal);
    EXPECT_EQ(fromLocal, fromUtc);
    EXPECT_EQ(fromUtc->timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(CronParser::nextExecution(u"* * * * *"_s, QDateTime()));
}

TEST(CronNextRun, SkipsWallTimesInTheSpringForwardGap)
{
    const auto zone = zoneDates();
    ASSERT_TRUE(zone);
    // The night's 02:30 does not exist, so the next one is a day later.
    EXPECT_EQ(CronParser::nextExecution(u"30 2 * * *"_s, wall(zone->springEve)), wall(zone->afterGap));
    // Minute by minute, the clock goes straight from the last minute before the gap to the first after it.
    const QDateTime beforeGap = wall(zone->beforeGap);
    EXPECT_EQ(CronParser::nextExecution(u"* * * * *"_s, beforeGap), wall(zone->gapEnd));
    EXPECT_EQ(CronParser::nextExecution(u"*/15 * * * *"_s, beforeGap.addSecs(-600)), wall(zone->gapEnd));
    EXPECT_EQ(wall(zone->gapEnd).toMSecsSinceEpoch() - beforeGap.toMSecsSinceEpoch(), 60'000);
}

TEST(CronNextRun, RunsARepeatedWallTimeOnceAtItsFirstOccurrence)
{
    const auto zone = zoneDates();
    ASSERT_TRUE(zone);
    const QString halfPast = QStringLiteral("30 %1 * * *").arg(zone->repeatedHour);
    const auto first = CronParser::nextExecution(halfPast, wall(zone->fallDay));
    EXPECT_EQ(first, utc(zone->firstPassUtc)) << shown(first);
    EXPECT_EQ(CronParser::nextExecution(halfPast, utc(zone->firstPassUtc)), wall(zone->nextDay));
    // Inside the second pass the wall time has already had its turn.
    const QDateTime nextDayTenPast(wall(zone->nextDay).date(), QTime(zone->repeatedHour, 10));
    EXPECT_EQ(CronParser::nextExecution(QStringLiteral("45 %1 * * *").arg(zone->repeatedHour),
                                        utc(zone->secondPassUtc)),
              nextDayTenPast.addSecs(35 * 60));
    EXPECT_EQ(CronParser::nextExecution(QStringLiteral("10 %1 * * *").arg(zone->repeatedHour),
                                        utc(zone->firstPassUtc).addSecs(20 * 60)),
              nextDayTenPast);
}

TEST(CronNextRun, NeverGoesBackAcrossTheRepeatedHour)
{
    const auto zone = zoneDates();
    ASSERT_TRUE(zone);
    const auto parsed = CronParser::parse(u"* * * * *"_s);
    ASSERT_TRUE(parsed);
    const QDateTime firstPass = utc(zone->firstPassUtc);
    EXPECT_EQ(parsed->nextDate(firstPass.addSecs(20)), firstPass.addSecs(60));
    // In the second pass every wall minute of the hour has already run, so the next one follows the hour.
    const QDateTime hourAfter(wall(zone->fallDay).date(), QTime(zone->repeatedHour + 1, 0));
    EXPECT_EQ(parsed->nextDate(utc(zone->secondPassUtc)), hourAfter);

    // Walking every next run through the night stays strictly ascending, on whole minutes, with one gap of an hour.
    QDateTime at = wall(zone->fallDay);
    int longSteps = 0;
    for (int step = 0; step < 300; ++step) {
        const auto next = parsed->nextDate(at);
        ASSERT_TRUE(next);
        ASSERT_EQ(next->time().second(), 0);
        const qint64 stepMs = next->toMSecsSinceEpoch() - at.toMSecsSinceEpoch();
        ASSERT_GT(stepMs, 0) << shown(next);
        if (stepMs != 60'000) {
            EXPECT_EQ(stepMs, 3'660'000) << shown(next);
            ++longSteps;
        }
        at = *next;
    }
    EXPECT_EQ(longSteps, 1);
}

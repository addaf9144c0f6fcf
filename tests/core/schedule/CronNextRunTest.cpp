// Every case runs once per zone, each with its own daylight-saving gap and repeated hour.
#include "core/schedule/CronParser.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;
using velmora::CronParser;

namespace {

/** A wall-clock time in `zone`, "yyyy-MM-dd HH:mm[:ss[.zzz]]". */
QDateTime wall(const char* text, const QTimeZone& zone)
{
    const QString s = QString::fromLatin1(text);
    const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(s.mid(11), s.size() > 19 ? u"HH:mm:ss.zzz"_s
                                                      : s.size() > 16 ? u"HH:mm:ss"_s
                                                                      : u"HH:mm"_s);
    const QDateTime result(date, time, zone);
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

/** A zone and its daylight-saving dates in 2025. */
struct ZoneDates
{
    const char* zone;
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

void PrintTo(const ZoneDates& dates, std::ostream* out)
{
    *out << dates.zone;
}

const ZoneDates zoneTable[] = {
    {"Europe/Berlin", "2025-03-29 22:00", "2025-03-30 01:59", "2025-03-30 03:00", "2025-03-31 02:30",
     "2025-10-26 00:00", 2, "2025-10-26T00:30:00", "2025-10-26T01:30:00", "2025-10-27 02:30"},
    {"America/New_York", "2025-03-08 22:00", "2025-03-09 01:59", "2025-03-09 03:00", "2025-03-10 02:30",
     "2025-11-02 00:00", 1, "2025-11-02T05:30:00", "2025-11-02T06:30:00", "2025-11-03 01:30"},
};

class CronNextRun : public ::testing::TestWithParam<ZoneDates>
{
protected:
    void SetUp() override { ASSERT_TRUE(zone.isValid()) << GetParam().zone; }

    QDateTime wall(const char* text) const { return ::wall(text, zone); }
    std::optional<QDateTime> next(const QString& expression, const QDateTime& after) const
    {
        return CronParser::nextExecution(expression, after, zone);
    }

    const ZoneDates& dates = GetParam();
    const QTimeZone zone{dates.zone};
};

} // namespace

TEST_P(CronNextRun, FindsTheFirstMatchingMinuteAfterTheGivenOne)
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
        const auto found = next(c.expression, wall(c.after));
        if (c.expected == nullptr) {
            EXPECT_FALSE(found) << shown(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, wall(c.expected)) << shown(found);
        }
    }
}

TEST_P(CronNextRun, JumpsToTheNextQualifyingDayAcrossMonthEndsLeapDaysAndYears)
{
    struct Case
    {
        const char* expression;
        const char* after;
        const char* expected; // nullptr: no next run within the window
    };
    const Case cases[] = {
        // month ends: months without the day are passed over
        {"0 0 31 * *", "2025-01-31 00:00", "2025-03-31 00:00"},
        {"0 12 30 * *", "2026-01-30 12:00", "2026-03-30 12:00"},
        {"0 0 30,31 4,6 *", "2025-04-30 00:00", "2025-06-30 00:00"},
        {"59 23 28-31 * *", "2025-02-28 23:59", "2025-03-28 23:59"},
        // 29 February in leap and other years
        {"0 0 29 2 *", "2028-02-28 23:59", "2028-02-29 00:00"},
        {"0 0 29 2 *", "2028-02-29 00:00", nullptr},
        {"0 0 28-31 2 *", "2027-02-28 00:00", "2028-02-28 00:00"},
        {"0 0 28-31 2 *", "2028-02-28 00:00", "2028-02-29 00:00"},
        {"0 0 1 3 *", "2028-02-28 12:00", "2028-03-01 00:00"},
        // day OR weekday when both are restricted, whichever comes first
        {"0 0 1 * 3", "2025-06-10 12:00", "2025-06-11 00:00"},
        {"0 0 1 * 3", "2025-06-25 12:00", "2025-07-01 00:00"},
        {"0 0 31 * 0", "2025-06-28 12:00", "2025-06-29 00:00"},
        {"0 0 29 2 1", "2027-03-01 12:00", "2028-02-07 00:00"},
        // weekdays carried across month and year ends
        {"0 0 * 2 1", "2026-02-23 00:00", "2027-02-01 00:00"},
        {"30 6 * * 6", "2025-12-31 12:00", "2026-01-03 06:30"},
        {"0 8 * jan mon", "2025-02-01 00:00", "2026-01-05 08:00"},
        {"45 23 31 12 *", "2025-12-31 23:45", "2026-12-31 23:45"},
        {"0 0 1 1,7 *", "2025-07-01 00:00", "2026-01-01 00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " after " + c.after);
        const auto found = next(QString::fromLatin1(c.expression), wall(c.after));
        if (c.expected == nullptr) {
            EXPECT_FALSE(found) << shown(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, wall(c.expected)) << shown(found);
        }
    }
}

TEST_P(CronNextRun, JumpsOverDaysWhoseOnlyTimeIsSkippedOrAlreadyRan)
{
    struct Case
    {
        const char* zone;
        const char* expression;
        const char* after;        // wall clock, or UTC when it ends in Z
        const char* expected;     // wall clock, or UTC when it ends in Z
    };
    const Case cases[] = {
        // The gap falls on the last Sunday of March in Berlin, the second in New York.
        {"Europe/Berlin", "30 2 * 3 0", "2025-03-29 22:00", "2026-03-01 02:30"},
        {"Europe/Berlin", "0 2 29-31 3 *", "2025-03-29 02:00", "2025-03-31 02:00"},
        {"America/New_York", "30 2 * 3 0", "2025-03-08 22:00", "2025-03-16 02:30"},
        {"America/New_York", "0 2 8-10 3 *", "2025-03-08 02:00", "2025-03-10 02:00"},
        // A repeated hour on a Sunday: its first pass, then the next qualifying Sunday.
        {"Europe/Berlin", "30 2 * 10 0", "2025-10-25 12:00", "2025-10-26T00:30:00Z"},
        {"Europe/Berlin", "30 2 * 10 0", "2025-10-26T00:30:00Z", "2026-10-04 02:30"},
        {"Europe/Berlin", "30 2 * 10 0", "2025-10-26T01:10:00Z", "2026-10-04 02:30"},
        {"America/New_York", "30 1 * 11 0", "2025-11-01 12:00", "2025-11-02T05:30:00Z"},
        {"America/New_York", "30 1 * 11 0", "2025-11-02T06:10:00Z", "2025-11-09 01:30"},
    };
    const auto instant = [this](const char* text) {
        const QString s = QString::fromLatin1(text);
        return s.endsWith(u'Z') ? QDateTime::fromString(s, Qt::ISODate) : wall(text);
    };
    for (const Case& c : cases) {
        if (qstrcmp(c.zone, dates.zone) != 0) {
            continue;
        }
        SCOPED_TRACE(std::string(c.expression) + " after " + c.after);
        const auto found = next(QString::fromLatin1(c.expression), instant(c.after));
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, instant(c.expected)) << shown(found);
    }
}

TEST_P(CronNextRun, AgreesWithAMinuteByMinuteScan)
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
        std::optional<QDateTime> found = parsed->nextDate(from, zone);
        for (qint64 ms = from.toMSecsSinceEpoch() + 60'000; ms < until.toMSecsSinceEpoch(); ms += 60'000) {
            const QDateTime minute = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            if (!parsed->matches(minute, zone)) {
                continue;
            }
            ASSERT_TRUE(found) << "missed " << shown(minute);
            ASSERT_EQ(*found, minute) << shown(found) << " instead of " << shown(minute);
            found = parsed->nextDate(minute, zone);
        }
        ASSERT_TRUE(found);
        EXPECT_GE(*found, until);
    }
}

TEST_P(CronNextRun, FollowsTheZonesRuleFarAhead)
{
    // Past the transitions a zone lists, offsets come from its yearly rule: both changes of 2051.
    const QList<QTimeZone::OffsetData> changes =
        zone.transitions(QDateTime(QDate(2051, 1, 1), QTime(0, 0), Qt::UTC),
                         QDateTime(QDate(2051, 12, 31), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(changes.size(), 2);
    const QTimeZone::OffsetData& spring = changes[0].daylightTimeOffset > 0 ? changes[0] : changes[1];
    const QTimeZone::OffsetData& autumn = changes[0].daylightTimeOffset > 0 ? changes[1] : changes[0];

    // Around the spring change every next run is the next minute a scan finds matching.
    for (const QString& expression : {u"* * * * *"_s, u"30 2 * * *"_s, u"*/20 1-3 * * *"_s, u"0 * * * *"_s}) {
        SCOPED_TRACE(expression.toStdString());
        const auto parsed = CronParser::parse(expression);
        ASSERT_TRUE(parsed);
        const QDateTime from = spring.atUtc.addDays(-2);
        const QDateTime until = spring.atUtc.addDays(2);
        std::optional<QDateTime> found = parsed->nextDate(from, zone);
        for (qint64 ms = from.toMSecsSinceEpoch() + 60'000; ms < until.toMSecsSinceEpoch(); ms += 60'000) {
            const QDateTime minute = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            if (!parsed->matches(minute, zone)) {
                continue;
            }
            ASSERT_TRUE(found) << "missed " << shown(minute);
            ASSERT_EQ(*found, minute) << shown(found) << " instead of " << shown(minute);
            found = parsed->nextDate(minute, zone);
        }
    }

    // Around the autumn change each minute runs once: one step skips the repeated hour, every other is a minute.
    const auto everyMinute = CronParser::parse(u"* * * * *"_s);
    ASSERT_TRUE(everyMinute);
    QDateTime at = autumn.atUtc.addSecs(-3 * 3600);
    int longSteps = 0;
    for (int step = 0; step < 400; ++step) {
        const auto found = everyMinute->nextDate(at, zone);
        ASSERT_TRUE(found);
        const qint64 stepMs = found->toMSecsSinceEpoch() - at.toMSecsSinceEpoch();
        if (stepMs != 60'000) {
            EXPECT_EQ(stepMs, 3'660'000) << shown(found);
            EXPECT_EQ(*found, autumn.atUtc.addSecs(3600)) << shown(found);
            ++longSteps;
        }
        at = *found;
    }
    EXPECT_EQ(longSteps, 1);
}

TEST_P(CronNextRun, ReadsTheInstantWhateverItsTimeSpecAndAnswersInTheZone)
{
    const QDateTime local = wall("2025-06-10 08:59:30");
    const auto fromLocal = next(u"0 9 * * *"_s, local);
    const auto fromUtc = next(u"0 9 * * *"_s, local.toUTC());
    ASSERT_TRUE(fromLocal);
    EXPECT_EQ(fromLocal, fromUtc);
    EXPECT_EQ(fromUtc->offsetFromUtc(), zone.offsetFromUtc(*fromUtc));
    EXPECT_EQ(fromUtc->date(), QDate(2025, 6, 10));
    EXPECT_EQ(fromUtc->time(), QTime(9, 0));
    EXPECT_FALSE(next(u"* * * * *"_s, QDateTime()));
    EXPECT_FALSE(CronParser::nextExecution(u"* * * * *"_s, local, QTimeZone()));
}

TEST(CronNextRunZones, TheSameInstantGivesEachZoneItsOwnWallClock)
{
    // 06:00 UTC on 10 June 2025 is 08:00 in Berlin and 02:00 in New York, so "0 9 * * *" is an hour away in one
    // and seven hours away in the other.
    const QDateTime at(QDate(2025, 6, 10), QTime(6, 0), Qt::UTC);
    const auto berlin = CronParser::nextExecution(u"0 9 * * *"_s, at, QTimeZone("Europe/Berlin"));
    const auto newYork = CronParser::nextExecution(u"0 9 * * *"_s, at, QTimeZone("America/New_York"));
    ASSERT_TRUE(berlin && newYork);
    EXPECT_EQ(at.secsTo(*berlin), 3600);
    EXPECT_EQ(at.secsTo(*newYork), 7 * 3600);
}

TEST(CronNextRunZones, ADayMissingFromTheZonesCalendarIsPassedOver)
{
    // Samoa moved across the date line at the end of 2011: 30 December 2011 never happened there.
    const QTimeZone apia("Pacific/Apia");
    ASSERT_TRUE(apia.isValid());
    const QDateTime after(QDate(2011, 12, 29), QTime(12, 0), apia);
    ASSERT_EQ(after.addSecs(12 * 3600).date(), QDate(2011, 12, 31));
    const auto daily = CronParser::nextExecution(u"0 12 * * *"_s, after, apia);
    ASSERT_TRUE(daily);
    EXPECT_EQ(*daily, QDateTime(QDate(2011, 12, 31), QTime(12, 0), apia)) << shown(daily);
    const auto monthly = CronParser::nextExecution(u"0 12 30 * *"_s, after, apia);
    ASSERT_TRUE(monthly);
    EXPECT_EQ(*monthly, QDateTime(QDate(2012, 1, 30), QTime(12, 0), apia)) << shown(monthly);
}

TEST(CronNextRunZones, AHalfHourGapPastTheZonesListedTransitionsIsSkipped)
{
    // Lord Howe Island moves from 02:00 to 02:30 on the first Sunday of October; in 2038 its offsets come from the
    // zone's yearly rule, and the wall time 02:00 on 3 October does not exist.
    const QTimeZone lordHowe("Australia/Lord_Howe");
    ASSERT_TRUE(lordHowe.isValid());
    const QDateTime after(QDate(2038, 7, 27), QTime(23, 20, 13), Qt::UTC);
    const auto parsed = CronParser::parse(u"0 2 * 10 0"_s);
    ASSERT_TRUE(parsed);
    const auto next = parsed->nextDate(after, lordHowe);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, QDateTime(QDate(2038, 10, 10), QTime(2, 0), lordHowe)) << shown(next);
    EXPECT_TRUE(parsed->matches(*next, lordHowe));
}

TEST_P(CronNextRun, SkipsWallTimesInTheSpringForwardGap)
{
    // The night's 02:30 does not exist, so the next one is a day later.
    EXPECT_EQ(next(u"30 2 * * *"_s, wall(dates.springEve)), wall(dates.afterGap));
    // Minute by minute, the clock goes straight from the last minute before the gap to the first after it.
    const QDateTime beforeGap = wall(dates.beforeGap);
    EXPECT_EQ(next(u"* * * * *"_s, beforeGap), wall(dates.gapEnd));
    EXPECT_EQ(next(u"*/15 * * * *"_s, beforeGap.addSecs(-600)), wall(dates.gapEnd));
    EXPECT_EQ(wall(dates.gapEnd).toMSecsSinceEpoch() - beforeGap.toMSecsSinceEpoch(), 60'000);
}

TEST_P(CronNextRun, RunsARepeatedWallTimeOnceAtItsFirstOccurrence)
{
    const QString halfPast = QStringLiteral("30 %1 * * *").arg(dates.repeatedHour);
    const auto first = next(halfPast, wall(dates.fallDay));
    EXPECT_EQ(first, utc(dates.firstPassUtc)) << shown(first);
    EXPECT_EQ(next(halfPast, utc(dates.firstPassUtc)), wall(dates.nextDay));
    // Inside the second pass the wall time has already had its turn.
    const QDateTime nextDayTenPast(wall(dates.nextDay).date(), QTime(dates.repeatedHour, 10), zone);
    EXPECT_EQ(next(QStringLiteral("45 %1 * * *").arg(dates.repeatedHour), utc(dates.secondPassUtc)),
              nextDayTenPast.addSecs(35 * 60));
    EXPECT_EQ(next(QStringLiteral("10 %1 * * *").arg(dates.repeatedHour), utc(dates.firstPassUtc).addSecs(20 * 60)),
              nextDayTenPast);
}

TEST_P(CronNextRun, NeverGoesBackAcrossTheRepeatedHour)
{
    const auto parsed = CronParser::parse(u"* * * * *"_s);
    ASSERT_TRUE(parsed);
    const QDateTime firstPass = utc(dates.firstPassUtc);
    EXPECT_EQ(parsed->nextDate(firstPass.addSecs(20), zone), firstPass.addSecs(60));
    // In the second pass every wall minute of the hour has already run, so the next one follows the hour.
    const QDateTime hourAfter(wall(dates.fallDay).date(), QTime(dates.repeatedHour + 1, 0), zone);
    EXPECT_EQ(parsed->nextDate(utc(dates.secondPassUtc), zone), hourAfter);

    // Walking every next run through the night stays strictly ascending, on whole minutes, with one gap of an hour.
    QDateTime at = wall(dates.fallDay);
    int longSteps = 0;
    for (int step = 0; step < 300; ++step) {
        const auto found = parsed->nextDate(at, zone);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->time().second(), 0);
        const qint64 stepMs = found->toMSecsSinceEpoch() - at.toMSecsSinceEpoch();
        ASSERT_GT(stepMs, 0) << shown(found);
        if (stepMs != 60'000) {
            EXPECT_EQ(stepMs, 3'660'000) << shown(found);
            ++longSteps;
        }
        at = *found;
    }
    EXPECT_EQ(longSteps, 1);
}

INSTANTIATE_TEST_SUITE_P(Zones, CronNextRun, ::testing::ValuesIn(zoneTable),
                         [](const ::testing::TestParamInfo<ZoneDates>& row) {
                             return QString::fromLatin1(row.param.zone).replace(u'/', u'_').toStdString();
                         });

TEST(CronNextRunCalendar, YearlyAndLeapDayRunsFollowTheCalendarAcrossCenturiesInEveryKindOfZone)
{
    const std::vector<QTimeZone> zones{QTimeZone::utc(), QTimeZone(5 * 3600 + 1800), QTimeZone("Europe/Berlin"),
                                       QTimeZone("America/New_York"), QTimeZone("Australia/Lord_Howe")};
    const auto yearly = CronParser::parse(u"@yearly"_s);
    const auto leapDay = CronParser::parse(u"0 0 29 2 *"_s);
    const auto lastEvening = CronParser::parse(u"45 23 31 12 *"_s);
    ASSERT_TRUE(yearly && leapDay && lastEvening);
    for (const QTimeZone& zone : zones) {
        ASSERT_TRUE(zone.isValid());
        SCOPED_TRACE(zone.id().toStdString());
        // Successive runs, each from the one before: every new year and last evening from 2090 to 2115, past
        // the zones' listed transitions and across 2100, which is no leap year.
        std::optional<QDateTime> newYear = wall("2090-06-01 00:00", zone);
        std::optional<QDateTime> evening = newYear;
        for (int year = 2091; year <= 2115; ++year) {
            newYear = yearly->nextDate(*newYear, zone);
            ASSERT_TRUE(newYear);
            EXPECT_EQ(*newYear, QDateTime(QDate(year, 1, 1), QTime(0, 0), zone)) << shown(newYear);
            EXPECT_EQ(newYear->offsetFromUtc(), zone.offsetFromUtc(*newYear));
            evening = lastEvening->nextDate(*evening, zone);
            ASSERT_TRUE(evening);
            EXPECT_EQ(*evening, QDateTime(QDate(year - 1, 12, 31), QTime(23, 45), zone)) << shown(evening);
        }
        // From each 1 March, 29 February comes within the search window only when the next year has one.
        for (int year = 2094; year <= 2105; ++year) {
            SCOPED_TRACE(year);
            const auto found = leapDay->nextDate(QDateTime(QDate(year, 3, 1), QTime(0, 0), zone), zone);
            if (QDate::isLeapYear(year + 1)) {
                ASSERT_TRUE(found);
                EXPECT_EQ(*found, QDateTime(QDate(year + 1, 2, 29), QTime(0, 0), zone)) << shown(found);
            } else {
                EXPECT_FALSE(found) << shown(found);
            }
        }
    }
}

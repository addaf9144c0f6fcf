#include "core/text/VelmoraFormat.h"
#include "support/CommaLocale.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velmora::VelmoraFormat;

// Dates are shown in Europe/Berlin, so local days have 23 and 25 hours around the clock changes.
namespace {

const QTimeZone& berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

QDateTime localDateTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
}

} // namespace

TEST(VelmoraFormat, FixedFormattersUseJapaneseQtPatterns)
{
    const QDateTime saturday = localDateTime(2026, 3, 7, 9, 5, 3);
    const struct
    {
        QString (*format)(const QDateTime&, const QTimeZone&);
        const char* expected;
    } cases[] = {
        {&VelmoraFormat::hourMinute, "09:05"},
        {&VelmoraFormat::monthDay, "3/7"},
        {&VelmoraFormat::monthDayTime, "3/7 09:05"},
        {&VelmoraFormat::weekdayShort, "土"},
        {&VelmoraFormat::weekdayTime, "土 09:05"},
        {&VelmoraFormat::isoDay, "2026-03-07"},
        {&VelmoraFormat::isoMinute, "2026-03-07 09:05"},
        {&VelmoraFormat::isoSecond, "2026-03-07 09:05:03"},
        {&VelmoraFormat::monthDaySecond, "03-07 09:05:03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.format(saturday, berlin()), QString::fromUtf8(c.expected));
    }
    // Sunday to Saturday, and a UTC input shown on the zone's clock.
    const char* weekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(VelmoraFormat::weekdayShort(localDateTime(2026, 3, 1 + i, 12, 0), berlin()),
                  QString::fromUtf8(weekdays[i]));
    }
    EXPECT_EQ(VelmoraFormat::hourMinute(QDateTime(QDate(2026, 3, 7), QTime(23, 30), Qt::UTC), berlin()), u"00:30");
    EXPECT_EQ(VelmoraFormat::fixed(QStringLiteral("EEE HH:mm")), u"ddd HH:mm");
    EXPECT_EQ(VelmoraFormat::isoDay(QDateTime(), berlin()), QString());
    EXPECT_EQ(VelmoraFormat::isoDay(saturday, QTimeZone()), QString());
    // A calendar day that is no instant.
    EXPECT_EQ(VelmoraFormat::monthDay(QDate(2026, 12, 31)), u"12/31");
    EXPECT_EQ(VelmoraFormat::monthDay(QDate()), QString());
}

TEST(VelmoraFormat, ShortTimeJudgesDaysByTheClock)
{
    const QDateTime now = localDateTime(2026, 3, 7, 12, 0);
    const struct
    {
        QDateTime date;
        QDateTime now;
        const char* expected;
    } cases[] = {
        {localDateTime(2026, 3, 7, 9, 5), now, "09:05"}, // already past today: still just the time
        {localDateTime(2026, 3, 7, 23, 59), now, "23:59"},
        {localDateTime(2026, 3, 8, 0, 0), now, "明日 00:00"},
        {localDateTime(2026, 3, 6, 23, 59), now, "3/6 23:59"},
        {localDateTime(2026, 3, 9, 9, 5), now, "3/9 09:05"},
        {localDateTime(2027, 1, 2, 9, 5), now, "1/2 09:05"}, // no year
        // The day before the spring change has 24 h, the change day 23 h: tomorrow by calendar, not by 86,400 s.
        {localDateTime(2026, 3, 29, 23, 30), localDateTime(2026, 3, 28, 23, 45), "明日 23:30"},
        {localDateTime(2026, 10, 26, 0, 10), localDateTime(2026, 10, 25, 0, 5), "明日 00:10"}, // after a 25-hour day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(VelmoraFormat::shortTime(c.date, c.now, berlin()), QString::fromUtf8(c.expected));
    }
}

TEST(VelmoraFormat, CountdownMinutesFromReferenceDaysFromClock)
{
    const QDateTime ref = localDateTime(2026, 3, 7, 9, 5);
    const struct
    {
        QDateTime target;
        QDateTime reference;
        QDateTime now;
        const char* expected;
    } cases[] = {
        {ref, ref, ref, "現在"},
        {ref.addSecs(-1), ref, ref, "現在"},
        {ref.addMSecs(1), ref, ref, "1分後"},
        {ref.addSecs(30), ref, ref, "1分後"},
        {ref.addSecs(59 * 60 + 59), ref, ref, "59分後"},
        {ref.addSecs(60 * 60), ref, ref, "1時間後"},
        {ref.addSecs(119 * 60 + 59), ref, ref, "1時間後"},
        {localDateTime(2026, 3, 7, 23, 59), ref, ref, "14時間後"},
        {localDateTime(2026, 3, 8, 0, 10), localDateTime(2026, 3, 7, 23, 50), localDateTime(2026, 3, 7, 23, 50),
         "明日 00:10"},
        {localDateTime(2026, 3, 9, 9, 5), ref, ref, "3/9 09:05"},
        // The clock is already past midnight while the caller's last tick is not: the target is today,
        // and its minutes count from the tick.
        {localDateTime(2026, 3, 8, 0, 30), localDateTime(2026, 3, 7, 23, 59), localDateTime(2026, 3, 8, 0, 1),
         "31分後"},
        // The other way round the same target is tomorrow, however near.
        {localDateTime(2026, 3, 8, 0, 1), localDateTime(2026, 3, 7, 23, 59), localDateTime(2026, 3, 7, 23, 59),
         "明日 00:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(VelmoraFormat::countdown(c.target, c.reference, c.now, berlin()), QString::fromUtf8(c.expected));
    }
}

TEST(VelmoraFormat, RelativePastAndFutureSteps)
{
    const QDateTime ref = localDateTime(2026, 3, 7, 9, 5);
    const struct
    {
        qint64 msecs; // how far the date lies before the reference (past) or after it (future)
        const char* past;
        const char* future;
    } cases[] = {
        {0, "0秒前", "0秒後"},
        {59'900, "59秒前", "59秒後"},
        {60'000, "1分前", "1分後"},
        {90'000, "1分前", "1分後"},
        {3'599'000, "59分前", "59分後"},
        {3'600'000, "1時間前", "1時間後"},
        {86'399'000, "23時間前", "23時間後"},
        {86'400'000, "1日前", "1日後"},
        {2 * 86'400'000LL, "2日前", "2日後"},
        {365 * 86'400'000LL, "365日前", "365日後"},
        {-5'000, "-5秒前", "-5秒後"}, // the wrong side stays in the seconds step with its sign
        {-5'900, "-5秒前", "-5秒後"}, // cut toward zero, not down
        {-7'200'000, "-7200秒前", "-7200秒後"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.past);
        EXPECT_EQ(VelmoraFormat::relativePast(ref.addMSecs(-c.msecs), ref), QString::fromUtf8(c.past));
        EXPECT_EQ(VelmoraFormat::relativeFuture(ref.addMSecs(c.msecs), ref), QString::fromUtf8(c.future));
    }
    EXPECT_EQ(VelmoraFormat::relativePast(localDateTime(1, 1, 1, 0, 0), localDateTime(9999, 12, 31, 0, 0)).right(2),
              u"日前");
}

TEST(VelmoraFormat, DurationFollowsPrintfRounding)
{
    const struct
    {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "0ms"},         {0.25, "250ms"},    {0.9996, "1000ms"}, // rounds up inside its branch
        {1, "1.0s"},        {6.25, "6.2s"}, // an exact tie goes to the even digit, as printf does
        {6.75, "6.8s"},     {59.96, "60.0s"},   {60, "1分 0秒"},
        {125.9, "2分 5秒"}, {3725, "62分 5秒"}, // never carried into hours
        {-1.5, "-1500ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(VelmoraFormat::duration(c.seconds), QString::fromUtf8(c.expected));
    }
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(VelmoraFormat::duration(bad), u"—");
    }
    EXPECT_TRUE(VelmoraFormat::duration(1e300).endsWith(u"秒")) << "beyond 64-bit range without a crash";
    EXPECT_EQ(VelmoraFormat::printfFixed(0.00005, 4), u"0.0001");
}

TEST(VelmoraFormat, ClockTimesAndDaysFollowTheZoneGiven)
{
    const QDateTime utcNoon(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    const QDateTime lateUtc(QDate(2026, 7, 1), QTime(23, 0), Qt::UTC);
    const struct
    {
        const char* zone;
        const char* isoMinute;
        const char* lateShortTime; // 23:00 UTC seen from noon UTC: tomorrow in Tokyo, today elsewhere
    } cases[] = {
        {"Europe/Berlin", "2026-07-01 14:00", "明日 01:00"},
        {"Asia/Tokyo", "2026-07-01 21:00", "明日 08:00"},
        {"America/New_York", "2026-07-01 08:00", "19:00"},
        {"UTC", "2026-07-01 12:00", "23:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        EXPECT_EQ(VelmoraFormat::isoMinute(utcNoon, zone), QString::fromUtf8(c.isoMinute));
        EXPECT_EQ(VelmoraFormat::shortTime(lateUtc, utcNoon, zone), QString::fromUtf8(c.lateShortTime));
    }
}

TEST(VelmoraFormat, NumbersKeepAPointUnderACommaLocale)
{
    velmora::test::CommaLocale german;
    ASSERT_TRUE(velmora::test::CommaLocale::active()) << "the comma locale must be in effect for this test to mean anything";
    EXPECT_EQ(VelmoraFormat::duration(1.5), u"1.5s");
    EXPECT_EQ(VelmoraFormat::printfFixed(0.1234, 2), u"0.12");
}

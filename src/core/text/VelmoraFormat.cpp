/*
 * Produces the interface's time texts along one shared path: a date method picks a Pattern,
 * qtPattern looks up its text, and format moves the instant to the zone and prints it in Japanese.
 * shortTime and countdown first compare calendar days in that zone, then choose between a word, a
 * distance and one of those date methods. The relative texts and duration work on elapsed time
 * alone and need no zone. The locale and the pattern table are built on first use and only read
 * afterwards.
 */
#include "core/text/VelmoraFormat.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

const QLocale& japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

// Each pattern is translated once and shared.
QString format(const QDateTime& date, const QTimeZone& zone, const QString& qtPattern)
{
    // The zone is checked as well as the date, before either is used in the conversion.
    if (!date.isValid() || !zone.isValid()) {
        return {};
    }
    return japanese().toString(date.toTimeZone(zone), qtPattern);
}

// The order must match the table in qtPattern, because an enumerator's value is its index there.
enum class Pattern {
    HourMinute,
    MonthDay,
    MonthDayTime,
    WeekdayShort,
    WeekdayTime,
    IsoDay,
    IsoMinute,
    IsoSecond,
    MonthDaySecond
};

const QString& qtPattern(Pattern pattern)
{
    static const std::array<QString, 9> table{
        VelmoraFormat::fixed(u"HH:mm"_s),
        VelmoraFormat::fixed(u"M/d"_s),
        VelmoraFormat::fixed(u"M/d HH:mm"_s),
        VelmoraFormat::fixed(u"EEE"_s),
        VelmoraFormat::fixed(u"EEE HH:mm"_s),
        VelmoraFormat::fixed(u"yyyy-MM-dd"_s),
        VelmoraFormat::fixed(u"yyyy-MM-dd HH:mm"_s),
        VelmoraFormat::fixed(u"yyyy-MM-dd HH:mm:ss"_s),
        VelmoraFormat::fixed(u"MM-dd HH:mm:ss"_s),
    };
    // at() throws for an index past the table instead of reading beyond it.
    return table.at(static_cast<size_t>(pattern));
}

// The day depends on the zone: 20:00 UTC already belongs to the next day in Japan.
QDate localDay(const QDateTime& date, const QTimeZone& zone)
{
    return date.toTimeZone(zone).date();
}

// Whole seconds cut toward zero; integer division of milliseconds never leaves the 64-bit range.
qint64 wholeSeconds(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / 1000;
}

// Picks the largest unit that fits and cuts the rest off: 59 stays in seconds, 60 gives 1 minute,
// 7199 gives 1 hour and 86400 gives 1 day.
QString relative(qint64 s, const char16_t* secondUnit, const char16_t* minuteUnit, const char16_t* hourUnit,
                 const char16_t* dayUnit)
{
    if (s <= 59) {
        return QString::number(s) + QString::fromUtf16(secondUnit);
    }
    if (s <= 3599) {
        return QString::number(s / 60) + QString::fromUtf16(minuteUnit);
    }
    if (s <= 86399) {
        return QString::number(s / 3600) + QString::fromUtf16(hourUnit);
    }
    return QString::number(s / 86400) + QString::fromUtf16(dayUnit);
}

} // namespace

QString VelmoraFormat::hourMinute(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::HourMinute));
}
QString VelmoraFormat::monthDay(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::MonthDay));
}
QString VelmoraFormat::monthDayTime(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::MonthDayTime));
}
QString VelmoraFormat::weekdayShort(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::WeekdayShort));
}
QString VelmoraFormat::weekdayTime(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::WeekdayTime));
}
QString VelmoraFormat::isoDay(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::IsoDay));
}
QString VelmoraFormat::isoMinute(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::IsoMinute));
}
QString VelmoraFormat::isoSecond(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::IsoSecond));
}
QString VelmoraFormat::monthDaySecond(const QDateTime& date, const QTimeZone& zone)
{
    return format(date, zone, qtPattern(Pattern::MonthDaySecond));
}

// A QDate has no time or zone, so this overload skips format and its conversion.
QString VelmoraFormat::monthDay(const QDate& day)
{
    return day.isValid() ? japanese().toString(day, qtPattern(Pattern::MonthDay)) : QString();
}

QString VelmoraFormat::fixed(const QString& unicodePattern)
{
    // Qt reads every other field of these patterns the same way; only the abbreviated weekday
    // differs ("EEE" is printed literally by Qt, "ddd" gives the one-character Japanese weekday).
    QString qt = unicodePattern;
    qt.replace(QStringLiteral("EEE"), QStringLiteral("ddd"));
    return qt;
}

QString VelmoraFormat::shortTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = localDay(now, zone);
    const QDate day = localDay(date, zone);
    if (day == today) {
        return hourMinute(date, zone);
    }
    // addDays steps over month and year ends, which comparing day numbers would miss.
    if (day == today.addDays(1)) {
        return u"明日 "_s + hourMinute(date, zone);
    }
    // Past days, yesterday included, end here too.
    return monthDayTime(date, zone);
}

QString VelmoraFormat::countdown(const QDateTime& target, const QDateTime& reference, const QDateTime& now,
                                 const QTimeZone& zone)
{
    const qint64 msecs = reference.msecsTo(target);
    if (msecs <= 0) {
        return u"現在"_s;
    }
    const QDate today = localDay(now, zone);
    const QDate day = localDay(target, zone);
    // The calendar day is judged before the distance: at 23:50 a target 20 minutes away reads "明日
    // 00:10", not "20分後".
    if (day == today) {
        const qint64 minutes = msecs / 60000;
        if (minutes <= 59) {
            // Under one minute the division gives 0, which is raised to 1, so 30 seconds reads
            // "1分後".
            return QString::number(std::max<qint64>(minutes, 1)) + u"分後"_s;
        }
        // Hours are cut, not rounded: 90 minutes is 5400000 ms and gives 1.
        return QString::number(msecs / 3600000) + u"時間後"_s;
    }
    if (day == today.addDays(1)) {
        return u"明日 "_s + hourMinute(target, zone);
    }
    return monthDayTime(target, zone);
}

QString VelmoraFormat::relativePast(const QDateTime& date, const QDateTime& reference)
{
    // The span runs from date to reference, so an earlier date counts positive: 200 seconds give
    // 200 / 60 = 3, "3分前". relativeFuture swaps the two.
    return relative(wholeSeconds(date, reference), u"秒前", u"分前", u"時間前", u"日前");
}

QString VelmoraFormat::relativeFuture(const QDateTime& date, const QDateTime& reference)
{
    return relative(wholeSeconds(reference, date), u"秒後", u"分後", u"時間後", u"日後");
}

QString VelmoraFormat::duration(double seconds)
{
    // Must come first: NaN fails both comparisons below and would reach the minutes branch.
    if (!std::isfinite(seconds)) {
        return u"—"_s;
    }
    if (seconds < 1.0) {
        return printfFixed(seconds * 1000.0, 0) + u"ms"_s;
    }
    if (seconds < 60.0) {
        return printfFixed(seconds, 1) + u"s"_s;
    }
    // Kept in doubles: a huge value never passes through an integer conversion.
    const double minutes = std::trunc(seconds / 60.0);
    // The rest is cut to whole seconds: 125.9 gives 2 minutes and 5 seconds. Minutes are not
    // carried into hours.
    const double rest = std::trunc(std::fmod(seconds, 60.0));
    return printfFixed(minutes, 0) + u"分 "_s + printfFixed(rest, 0) + u"秒"_s;
}

// Also used for byte sizes in LogPresentation, so a change to the rounding shows there too.
QString VelmoraFormat::printfFixed(double value, int precision)
{
    // std::to_chars rounds like printf in the C locale, unlike QString::number (ties away from zero) and
    // unlike snprintf under a user's LC_NUMERIC (a decimal comma).
    std::array<char, 400> buffer{};
    // The largest double has 309 digits before the point; with a sign, the point and at most 17
    // decimals it stays within the 400 bytes. Raising the upper clamp uses up that margin.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                      std::clamp(precision, 0, 17));
    if (result.ec != std::errc()) {
        return {};
    }
    // to_chars writes no terminating NUL, so the length has to come from result.ptr.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace velmora

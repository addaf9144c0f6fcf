#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace velmora {

/**
 * The interface's date, countdown, age and duration texts. Dates are shown on the wall clock of the zone
 * the caller passes (the clock's zone at the moment of the call), in Japanese with fixed patterns. "Today" and "tomorrow" are judged against `now`, the caller's clock reading, never against
 * a reference time. Numbers follow C printf with a full stop whatever the user's locale. Nothing fails:
 * invalid dates give an empty text, non-finite durations a dash.
 */
class VelmoraFormat
{
public:
    // The shared fixed-pattern formatters.
    static QString hourMinute(const QDateTime& date, const QTimeZone& zone);     // "HH:mm"
    static QString monthDay(const QDateTime& date, const QTimeZone& zone);       // "M/d"
    static QString monthDayTime(const QDateTime& date, const QTimeZone& zone);   // "M/d HH:mm"
    static QString weekdayShort(const QDateTime& date, const QTimeZone& zone);   // "EEE": 日 月 火 水 木 金 土
    static QString weekdayTime(const QDateTime& date, const QTimeZone& zone);    // "EEE HH:mm"
    static QString isoDay(const QDateTime& date, const QTimeZone& zone);         // "yyyy-MM-dd"
    static QString isoMinute(const QDateTime& date, const QTimeZone& zone);      // "yyyy-MM-dd HH:mm"
    static QString isoSecond(const QDateTime& date, const QTimeZone& zone);      // "yyyy-MM-dd HH:mm:ss"
    static QString monthDaySecond(const QDateTime& date, const QTimeZone& zone); // "MM-dd HH:mm:ss"

    /** "M/d" of a calendar day, for labels of days that are no instant. */
    static QString monthDay(const QDate& day);

    /** The Qt pattern for a date pattern written in the Unicode (UTS #35) syntax the texts are written in. */
    static QString fixed(const QString& unicodePattern);

    /** "HH:mm" today, "明日 HH:mm" tomorrow, else "M/d HH:mm". */
    static QString shortTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);
    /** How long from `reference` until `target`; day words judged by `now`, minutes by `reference`. */
    static QString countdown(const QDateTime& target, const QDateTime& reference, const QDateTime& now,
                             const QTimeZone& zone);
    /** The age of `date` at `reference` in whole seconds, minutes, hours or days ("3分前"). */
    static QString relativePast(const QDateTime& date, const QDateTime& reference);
    /** The distance from `reference` to `date` in the same steps ("3分後"). */
    static QString relativeFuture(const QDateTime& date, const QDateTime& reference);
    /** A run's length: "250ms", "12.5s", "62分 5秒". */
    static QString duration(double seconds);

    /** printf's "%.<precision>f" in the C locale: exact ties round to even, the separator is a full stop. */
    static QString printfFixed(double value, int precision);
};

} // namespace velmora

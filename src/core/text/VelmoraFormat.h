#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

/**
 * The interface's date, countdown, age and duration texts. Dates are shown in the system time zone as
 * it is at the moment of the call (a zone change shows in the next text), in Japanese with fixed
 * patterns. "Today" and "tomorrow" are judged against `now`, the caller's clock reading, never against
 * a reference time. Numbers follow C printf with a full stop whatever the user's locale. Nothing fails:
 * invalid dates give an empty text, non-finite durations a dash.
 */
class VelmoraFormat
{
public:
    // The shared fixed-pattern formatters.
    static QString hourMinute(const QDateTime& date);     // "HH:mm"
    static QString monthDay(const QDateTime& date);       // "M/d"
    static QString monthDayTime(const QDateTime& date);   // "M/d HH:mm"
    static QString weekdayShort(const QDateTime& date);   // "EEE": 日 月 火 水 木 金 土
    static QString weekdayTime(const QDateTime& date);    // "EEE HH:mm"
    static QString isoDay(const QDateTime& date);         // "yyyy-MM-dd"
    static QString isoMinute(const QDateTime& date);      // "yyyy-MM-dd HH:mm"
    static QString isoSecond(const QDateTime& date);      // "yyyy-MM-dd HH:mm:ss"
    static QString monthDaySecond(const QDateTime& date); // "MM-dd HH:mm:ss"

    /** The Qt pattern for a date pattern written in the Unicode (UTS #35) syntax used by the designs. */
    static QString fixed(const QString& unicodePattern);

    /** "HH:mm" today, "明日 HH:mm" tomorrow, else "M/d HH:mm". */
    static QString shortTime(const QDateTime& date, const QDateTime& now);
    /** How long from `reference` until `target`; day words judged by `now`, minutes by `reference`. */
    static QString countdown(const QDateTime& target, const QDateTime& reference, const QDateTime& now);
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

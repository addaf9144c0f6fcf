// Matching and the next-run search of a parsed schedule, in the user's local time.
#include "core/schedule/CronParser.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace velmora {

namespace {

constexpr qint64 msPerMinute = 60'000;
constexpr qint64 msPerDay = 86'400'000;
constexpr qint64 unixEpochJulianDay = 2'440'588;
// Zone offsets stay within about -12 h and +14 h, so sampling this far outside a day's wall-clock span sees every
// offset that applies to some instant of that day.
constexpr qint64 offsetReachMs = 16 * 3'600'000;
// Far beyond any date a schedule cares about, and far enough from the 64-bit limits for the arithmetic below.
constexpr qint64 wallLimitMs = qint64(1) << 61;

/** A local day's midnight, written as milliseconds as if the wall clock were UTC. */
std::optional<qint64> wallMsOfDay(const QDate& day)
{
    qint64 ms = 0;
    if (__builtin_mul_overflow(day.toJulianDay() - unixEpochJulianDay, msPerDay, &ms) || std::abs(ms) > wallLimitMs) {
        return std::nullopt;
    }
    return ms;
}

qint64 offsetMsAt(qint64 instantMs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(instantMs, Qt::LocalTime).offsetFromUtc()) * 1000;
}

struct Instant
{
    qint64 ms;
    QDateTime local;
};

/**
 * The earliest instant whose local wall time is the given one, trying each offset that applies on that day and
 * keeping only an instant that reads back to the same wall time. A wall time inside a daylight-saving gap has
 * none; one in a repeated hour counts once, at its first occurrence.
 */
std::optional<Instant> firstInstantOf(qint64 wallMs, qint64 largerOffset, qint64 smallerOffset, const QDate& day,
                                      int hour, int minute)
{
    for (const qint64 offset : {largerOffset, smallerOffset}) {
        const qint64 ms = wallMs - offset;
        QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        const QTime time = local.time();
        if (local.date() == day && time.hour() == hour && time.minute() == minute && time.second() == 0
            && time.msec() == 0) {
            return Instant{ms, std::move(local)};
        }
        if (largerOffset == smallerOffset) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace

bool CronParser::Parsed::dayQualifies(int dayOfMonth, int weekday) const
{
    const bool dayMatches = days.contains(dayOfMonth);
    const bool weekdayMatches = weekdays.contains(weekday);
    if (dayRestricted && weekdayRestricted) {
        return dayMatches || weekdayMatches;
    }
    return dayMatches && weekdayMatches;
}

bool CronParser::Parsed::matches(const QDateTime& instant) const
{
    if (!instant.isValid()) {
        return false;
    }
    const QDateTime local = instant.timeSpec() == Qt::LocalTime ? instant : instant.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    return minutes.contains(time.minute()) && hours.contains(time.hour()) && months.contains(month)
        && dayQualifies(day, date.dayOfWeek() % 7);
}

std::optional<QDateTime> CronParser::Parsed::nextDate(const QDateTime& after) const
{
    if (!after.isValid()) {
        return std::nullopt;
    }
    qint64 shiftedMs = 0;
    if (__builtin_add_overflow(after.toMSecsSinceEpoch(), msPerMinute, &shiftedMs)) {
        return std::nullopt;
    }
    // The start is the next minute cut on the instant itself; rebuilding it from wall-clock fields could land on
    // the other pass of a repeated hour, up to an hour before `after`.
    const QDateTime shifted = QDateTime::fromMSecsSinceEpoch(shiftedMs, Qt::LocalTime);
    const QDate firstDay = shifted.date();
    const QTime shiftedTime = shifted.time();
    if (!shifted.isValid() || !firstDay.isValid() || !shiftedTime.isValid()) {
        return std::nullopt;
    }
    const qint64 startMs = shiftedMs - (shiftedTime.second() * 1000 + shiftedTime.msec());
    const auto firstDayWallMs = wallMsOfDay(firstDay);
    if (!firstDayWallMs) {
        return std::nullopt;
    }
    const qint64 startWallMs = *firstDayWallMs + (shiftedTime.hour() * 60 + shiftedTime.minute()) * msPerMinute;

    const qint64 firstJulianDay = firstDay.toJulianDay();
    for (qint64 offset = 0; offset <= 366;) {
        const QDate day = QDate::fromJulianDay(firstJulianDay + offset);
        int year = 0;
        int month = 0;
        int dayOfMonth = 0;
        day.getDate(&year, &month, &dayOfMonth);
        if (!months.contains(month)) {
            offset += day.daysInMonth() - dayOfMonth + 1; // the rest of this month cannot match either
            continue;
        }
        if (!dayQualifies(dayOfMonth, day.dayOfWeek() % 7)) {
            ++offset;
            continue;
        }

        const qint64 dayWallMs = *firstDayWallMs + offset * msPerDay;
        // A wall time before the start's on the first day first occurred before the start (the clock reached it
        // on the way), so it needs no look-up.
        const qint64 floorWallMs = offset == 0 ? startWallMs : dayWallMs;
        // The offsets that apply on this day, looked up only once a candidate needs them.
        bool offsetsKnown = false;
        qint64 largerOffset = 0;
        qint64 smallerOffset = 0;

        for (quint64 hourBits = hours.bits(); hourBits != 0; hourBits &= hourBits - 1) {
            const int hour = std::countr_zero(hourBits);
            const qint64 hourWallMs = dayWallMs + hour * 60 * msPerMinute;
            if (hourWallMs + 59 * msPerMinute < floorWallMs) {
                continue;
            }
            for (quint64 minuteBits = minutes.bits(); minuteBits != 0; minuteBits &= minuteBits - 1) {
                const int minute = std::countr_zero(minuteBits);
                const qint64 wallMs = hourWallMs + minute * msPerMinute;
                if (wallMs < floorWallMs) {
                    continue;
                }
                if (!offsetsKnown) {
                    const qint64 offsetBefore = offsetMsAt(dayWallMs - offsetReachMs);
                    const qint64 offsetAfter = offsetMsAt(dayWallMs + msPerDay + offsetReachMs);
                    largerOffset = std::max(offsetBefore, offsetAfter);
                    smallerOffset = std::min(offsetBefore, offsetAfter);
                    offsetsKnown = true;
                }
                const auto candidate = firstInstantOf(wallMs, largerOffset, smallerOffset, day, hour, minute);
                if (candidate && candidate->ms >= startMs && matches(candidate->local)) {
                    return candidate->local;
                }
            }
        }
        ++offset;
    }
    return std::nullopt;
}

} // namespace velmora

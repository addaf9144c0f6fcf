// Matching and the next-run search of a parsed schedule, on the wall clock of a given time zone.
#include "core/schedule/CronParser.h"

#include <algorithm>
#include <array>
#include <limits>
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

/**
 * A zone's offset at an instant, through a small per-thread cache of the spans between its transitions. Qt works
 * out offsets past a zone's last listed transition from the zone's rule text at every call, which would cost more
 * than the whole search; one span covers months, so a search needs few look-ups of its own. (The span comes from
 * the transitions next to the instant: Qt's list of transitions over a range is wrong across early 2038.)
 */
class OffsetCache
{
public:
    qint64 offsetMs(const QTimeZone& zone, qint64 instantMs)
    {
        for (const Span& span : m_spans) {
            if (instantMs >= span.fromMs && instantMs < span.toMs && span.zone == zone) {
                return span.offsetMs;
            }
        }
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(instantMs, Qt::UTC);
        Span span{zone, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                  qint64(zone.offsetFromUtc(at)) * 1000};
        if (zone.hasTransitions()) {
            // A transition exactly at the instant already applies to it.
            const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
            const QTimeZone::OffsetData next = zone.nextTransition(at);
            if (previous.atUtc.isValid()) {
                span.fromMs = previous.atUtc.toMSecsSinceEpoch();
            }
            if (next.atUtc.isValid()) {
                span.toMs = next.atUtc.toMSecsSinceEpoch();
            }
        }
        if (span.fromMs <= instantMs && instantMs < span.toMs) {
            m_spans[m_nextSlot] = span;
            m_nextSlot = (m_nextSlot + 1) % m_spans.size();
        }
        return span.offsetMs;
    }

private:
    struct Span
    {
        QTimeZone zone;
        qint64 fromMs = 0; // empty until filled
        qint64 toMs = 0;
        qint64 offsetMs = 0;
    };
    std::array<Span, 16> m_spans;
    std::size_t m_nextSlot = 0;
};

qint64 offsetMsAt(const QTimeZone& zone, qint64 instantMs)
{
    thread_local OffsetCache cache;
    return cache.offsetMs(zone, instantMs);
}

/**
 * The earliest instant whose wall time in the zone is the given one, trying each offset that applies on that
 * day and keeping only an instant that reads back to the same wall time (its own offset is the one tried). A
 * wall time inside a daylight-saving gap has none; one in a repeated hour counts once, at its first occurrence.
 */
std::optional<qint64> firstInstantOf(const QTimeZone& zone, qint64 wallMs, qint64 largerOffset, qint64 smallerOffset)
{
    for (const qint64 offset : {largerOffset, smallerOffset}) {
        const qint64 ms = wallMs - offset;
        if (offsetMsAt(zone, ms) == offset) {
            return ms;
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

bool CronParser::Parsed::matches(const QDateTime& instant, const QTimeZone& zone) const
{
    if (!instant.isValid() || !zone.isValid()) {
        return false;
    }
    const QDateTime local = instant.toTimeZone(zone);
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

std::optional<QDateTime> CronParser::Parsed::nextDate(const QDateTime& after, const QTimeZone& zone) const
{
    if (!after.isValid() || !zone.isValid()) {
        return std::nullopt;
    }
    qint64 shiftedMs = 0;
    if (__builtin_add_overflow(after.toMSecsSinceEpoch(), msPerMinute, &shiftedMs)) {
        return std::nullopt;
    }
    if (std::abs(shiftedMs) > wallLimitMs) {
        return std::nullopt;
    }
    // The start is the next minute cut on the instant itself; rebuilding it from wall-clock fields could land on
    // the other pass of a repeated hour, up to an hour before `after`. Wall-clock fields come from arithmetic on
    // the zone's offset, not from a date-time object per step.
    const qint64 shiftedWallMs = shiftedMs + offsetMsAt(zone, shiftedMs);
    const qint64 dayIndex = shiftedWallMs >= 0 ? shiftedWallMs / msPerDay : -((-shiftedWallMs - 1) / msPerDay) - 1;
    const qint64 msOfDay = shiftedWallMs - dayIndex * msPerDay;
    const QDate firstDay = QDate::fromJulianDay(unixEpochJulianDay + dayIndex);
    if (!firstDay.isValid()) {
        return std::nullopt;
    }
    const qint64 startMs = shiftedMs - msOfDay % msPerMinute;
    const auto firstDayWallMs = wallMsOfDay(firstDay);
    if (!firstDayWallMs) {
        return std::nullopt;
    }
    const qint64 startWallMs = *firstDayWallMs + (msOfDay / msPerMinute) * msPerMinute;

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
                    const qint64 offsetBefore = offsetMsAt(zone, dayWallMs - offsetReachMs);
                    const qint64 offsetAfter = offsetMsAt(zone, dayWallMs + msPerDay + offsetReachMs);
                    largerOffset = std::max(offsetBefore, offsetAfter);
                    smallerOffset = std::min(offsetBefore, offsetAfter);
                    offsetsKnown = true;
                }
                const std::optional<qint64> candidate = firstInstantOf(zone, wallMs, largerOffset, smallerOffset);
                if (!candidate || *candidate < startMs) {
                    continue;
                }
                // Its wall time was built from matching fields and read back through the zone, so it matches. The
                // zone's offset there is known, so the result carries it without another look-up in the zone.
                return QDateTime::fromMSecsSinceEpoch(*candidate, Qt::OffsetFromUTC,
                                                      static_cast<int>((wallMs - *candidate) / 1000));
            }
        }
        ++offset;
    }
    return std::nullopt;
}

} // namespace velmora

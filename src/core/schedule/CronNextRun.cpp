// Matching and the next-run search of a parsed schedule, on the wall clock of a given time zone.
#include "core/schedule/CronParser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <bit>
#include <cstdlib>
#include <vector>

namespace velmora {

namespace {

constexpr qint64 msPerMinute = 60'000;
constexpr qint64 msPerDay = 86'400'000;
// Zone offsets stay within about -12 h and +14 h, so sampling this far outside a day's wall-clock span sees every
// offset that applies to some instant of that day.
constexpr qint64 offsetReachMs = 16 * 3'600'000;
// Far beyond any date a schedule cares about, and far enough from the 64-bit limits for the arithmetic below.
constexpr qint64 wallLimitMs = qint64(1) << 61;

/** A calendar day of the proleptic Gregorian calendar, years counted astronomically (the year before 1 is 0). */
struct CivilDay
{
    qint64 year = 0;
    int month = 0;
    int day = 0;
};

// Plain integer calendar arithmetic: a search visits many days, and a date object per day would cost more than
// the search itself. Days are counted from 1970-01-01.
CivilDay civilFromDays(qint64 days)
{
    days += 719'468;
    const qint64 era = (days >= 0 ? days : days - 146'096) / 146'097;
    const qint64 dayOfEra = days - era * 146'097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

/** 0 is Sunday. */
int weekdayOfDays(qint64 days)
{
    return int(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

int daysInMonth(qint64 year, int month)
{
    if (month == 2) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        return leap ? 29 : 28;
    }
    return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value >= 0 ? value / divisor : -((-value - 1) / divisor) - 1;
}

/**
 * A zone's offset at an instant, through a per-thread cache of the spans between the zone's transitions, kept
 * sorted per zone. Qt works out offsets past a zone's last listed transition from the zone's rule text at every
 * call, which would cost more than the whole search; with the spans kept, a search (and the next search over
 * the same years) looks the zone up only for spans it has not met yet. (The span comes from the transitions
 * next to the instant: Qt's list of transitions over a range is wrong across early 2038.)
 */
class ZoneOffsets
{
public:
    /** The cache of this thread for `zone`; valid until the thread asks for more zones than it keeps. */
    static ZoneOffsets& of(const QTimeZone& zone)
    {
        thread_local std::array<ZoneOffsets, 4> zones;
        thread_local std::size_t nextSlot = 0;
        for (ZoneOffsets& entry : zones) {
            if (entry.m_used && entry.m_zone == zone) {
                return entry;
            }
        }
        ZoneOffsets& entry = zones[nextSlot];
        nextSlot = (nextSlot + 1) % zones.size();
        entry.m_zone = zone;
        entry.m_used = true;
        entry.m_spans.clear();
        entry.m_last = 0;
        return entry;
    }

    qint64 offsetMs(qint64 instantMs)
    {
        if (m_last < m_spans.size() && m_spans[m_last].contains(instantMs)) {
            return m_spans[m_last].offsetMs;
        }
        const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), instantMs,
                                            [](qint64 ms, const Span& span) { return ms < span.fromMs; });
        if (after != m_spans.begin() && std::prev(after)->contains(instantMs)) {
            m_last = std::size_t(std::prev(after) - m_spans.begin());
            return std::prev(after)->offsetMs;
        }
        const Span span = lookUp(instantMs);
        const bool fits = span.contains(instantMs) && (after == m_spans.end() || span.toMs <= after->fromMs)
            && (after == m_spans.begin() || std::prev(after)->toMs <= span.fromMs);
        if (fits) {
            if (m_spans.size() >= maxSpans) {
                m_spans.clear(); // a bound on memory for searches that roam far; refilled as needed
                m_spans.push_back(span);
                m_last = 0;
            } else {
                m_last = std::size_t(m_spans.insert(after, span) - m_spans.begin());
            }
        }
        return span.offsetMs;
    }

private:
    struct Span
    {
        qint64 fromMs = 0;
        qint64 toMs = 0;
        qint64 offsetMs = 0;

        bool contains(qint64 ms) const { return ms >= fromMs && ms < toMs; }
    };
    static constexpr std::size_t maxSpans = 1024;

    Span lookUp(qint64 instantMs) const
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(instantMs, Qt::UTC);
        Span span{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                  qint64(m_zone.offsetFromUtc(at)) * 1000};
        if (m_zone.hasTransitions()) {
            // A transition exactly at the instant already applies to it.
            const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
            const QTimeZone::OffsetData next = m_zone.nextTransition(at);
            if (previous.atUtc.isValid()) {
                span.fromMs = previous.atUtc.toMSecsSinceEpoch();
            }
            if (next.atUtc.isValid()) {
                span.toMs = next.atUtc.toMSecsSinceEpoch();
            }
        }
        return span;
    }

    QTimeZone m_zone;
    bool m_used = false;
    std::vector<Span> m_spans; // sorted, not overlapping
    std::size_t m_last = 0;
};

/**
 * The earliest instant whose wall time in the zone is the given one, trying each offset that applies on that
 * day and keeping only an instant that reads back to the same wall time (its own offset is the one tried). A
 * wall time inside a daylight-saving gap has none (noInstant); one in a repeated hour counts once, at its first
 * occurrence. Plain integers rather than optionals and date-time objects: this runs once per next-run search.
 */
constexpr qint64 noInstant = std::numeric_limits<qint64>::min(); // never a wall time within wallLimitMs

qint64 firstInstantOf(ZoneOffsets& zone, qint64 wallMs, qint64 largerOffset, qint64 smallerOffset)
{
    for (const qint64 offset : {largerOffset, smallerOffset}) {
        const qint64 ms = wallMs - offset;
        if (zone.offsetMs(ms) == offset) {
            return ms;
        }
        if (largerOffset == smallerOffset) {
            break;
        }
    }
    return noInstant;
}

constexpr qint64 searchDays = 366; // the window: the start's day and the 366 days after it

/** Bit d set for each day d of a month whose first day falls on `firstWeekday` that the schedule allows. */
quint64 qualifyingDaysOf(const CronParser::Parsed& parsed, int monthLength, int firstWeekday)
{
    // The allowed weekdays rotated so that bit i stands for day i + 1, then repeated over five weeks.
    const quint64 allowed = parsed.weekdays.bits() & 0x7F;
    const quint64 fromFirst = ((allowed >> firstWeekday) | (allowed << (7 - firstWeekday))) & 0x7F;
    constexpr quint64 fiveWeeks = 1 | (1 << 7) | (1 << 14) | (1 << 21) | (1 << 28);
    const quint64 byWeekday = (fromFirst * fiveWeeks) << 1;
    const quint64 byDay = parsed.days.bits();
    const quint64 inMonth = ((quint64(2) << monthLength) - 1) & ~quint64(1);
    // Day and weekday combine with OR only when both are restricted; an unrestricted one allows every day.
    const quint64 qualifying =
        parsed.dayRestricted && parsed.weekdayRestricted ? byDay | byWeekday : byDay & byWeekday;
    return qualifying & inMonth;
}

struct Run
{
    qint64 instantMs = noInstant;
    qint64 wallMs = 0;
};

/**
 * The first run on the day starting at wall time `dayWallMs`, at or after minute `floorMinuteOfDay` of that day
 * on the wall clock and `startMs` as an instant; noInstant when every matching time of the day is skipped or
 * already past.
 */
Run firstRunOn(const CronParser::Parsed& parsed, qint64 dayWallMs, unsigned floorMinuteOfDay, qint64 startMs,
               ZoneOffsets& offsets)
{
    // Times before the floor are masked off.
    const unsigned floorHour = floorMinuteOfDay / 60;
    const unsigned floorMinute = floorMinuteOfDay % 60;
    // The offsets that apply on this day, looked up only once a candidate needs them.
    bool offsetsKnown = false;
    qint64 largerOffset = 0;
    qint64 smallerOffset = 0;

    for (quint64 hourBits = parsed.hours.bits() & ~((quint64(1) << floorHour) - 1); hourBits != 0;
         hourBits &= hourBits - 1) {
        const int hour = std::countr_zero(hourBits);
        const qint64 hourWallMs = dayWallMs + hour * 60 * msPerMinute;
        quint64 minuteBits = parsed.minutes.bits();
        if (unsigned(hour) == floorHour) {
            minuteBits &= ~((quint64(1) << floorMinute) - 1);
        }
        for (; minuteBits != 0; minuteBits &= minuteBits - 1) {
            const qint64 wallMs = hourWallMs + std::countr_zero(minuteBits) * msPerMinute;
            if (!offsetsKnown) {
                const qint64 offsetBefore = offsets.offsetMs(dayWallMs - offsetReachMs);
                const qint64 offsetAfter = offsets.offsetMs(dayWallMs + msPerDay + offsetReachMs);
                largerOffset = std::max(offsetBefore, offsetAfter);
                smallerOffset = std::min(offsetBefore, offsetAfter);
                offsetsKnown = true;
            }
            // A wall time before the start's on the first day first occurred before the start (the clock reached
            // it on the way), so the floor spares it the look-up; one at or after it may still have first
            // occurred before the start, in the first pass of a repeated hour.
            const qint64 candidate = firstInstantOf(offsets, wallMs, largerOffset, smallerOffset);
            if (candidate != noInstant && candidate >= startMs) {
                return {candidate, wallMs};
            }
        }
    }
    return {};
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
    ZoneOffsets& offsets = ZoneOffsets::of(zone);
    // The start is the next minute cut on the instant itself; rebuilding it from wall-clock fields could land on
    // the other pass of a repeated hour, up to an hour before `after`. Wall-clock fields come from arithmetic on
    // the zone's offset, not from a date-time object per step.
    const qint64 shiftedWallMs = shiftedMs + offsets.offsetMs(shiftedMs);
    const qint64 firstDayIndex = floorDiv(shiftedWallMs, msPerDay);
    const qint64 msOfDay = shiftedWallMs - firstDayIndex * msPerDay;
    const qint64 startMs = shiftedMs - msOfDay % msPerMinute;
    const qint64 firstDayWallMs = firstDayIndex * msPerDay;
    if (std::abs(firstDayWallMs) > wallLimitMs) {
        return std::nullopt;
    }
    const unsigned startMinuteOfDay = unsigned(msOfDay / msPerMinute);

    // Month by month from the start's day: a month outside the schedule costs a table look-up, and in one inside
    // it the days that qualify come out of bit masks at once, so no day that cannot run is visited.
    const qint64 lastDayIndex = firstDayIndex + searchDays;
    const CivilDay startDay = civilFromDays(firstDayIndex);
    qint64 year = startDay.year;
    int month = startDay.month;
    int day = startDay.day;
    qint64 dayIndex = firstDayIndex;
    while (dayIndex <= lastDayIndex) {
        const int monthLength = daysInMonth(year, month);
        const quint64 fromToday = ~((quint64(1) << day) - 1);
        const quint64 candidates =
            months.contains(month)
                ? qualifyingDaysOf(*this, monthLength, weekdayOfDays(dayIndex - (day - 1))) & fromToday
                : 0;
        if (candidates == 0) {
            dayIndex += monthLength - day + 1;
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
            continue;
        }
        const int found = std::countr_zero(candidates);
        dayIndex += found - day;
        day = found;
        if (dayIndex > lastDayIndex) {
            break;
        }
        const unsigned floorMinuteOfDay = dayIndex == firstDayIndex ? startMinuteOfDay : 0;
        if (const Run run = firstRunOn(*this, dayIndex * msPerDay, floorMinuteOfDay, startMs, offsets);
            run.instantMs != noInstant) {
            // Its wall time was built from matching fields and read back through the zone, so it matches. The
            // zone's offset there is known, so the result carries it without another look-up in the zone.
            return QDateTime::fromMSecsSinceEpoch(run.instantMs, Qt::OffsetFromUTC,
                                                  static_cast<int>((run.wallMs - run.instantMs) / 1000));
        }
        // Every matching time of the day fell into a daylight-saving gap or had already run.
        ++dayIndex;
        if (++day > monthLength) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    return std::nullopt;
}

} // namespace velmora

/*
 * Parses a semicolon-separated rule once, at construction, into a key/value map that the const
 * methods then read for the next run and the Japanese text. nextRun picks a search by FREQ: daily
 * and weekly rules share firstOnDays, which tries days and hours in ascending order through
 * candidate, while hourly rules count in epoch milliseconds. Both add one offset built from
 * BYMINUTE and BYSECOND. Pieces that do not parse are dropped or replaced by defaults, and an
 * overflow or invalid date gives no run.
 */
#include "core/codex/CodexScheduleRule.h"

#include "core/text/StrictInteger.h"

#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velmora {

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerHour = 3600 * kMsPerSecond;

// Both texts keep room for a terminating null, which the QStringView comparison and fromUtf16 rely
// on to find the end.
struct WeekdayCode
{
    char16_t code[3];
    int number;
    char16_t label[2];
};

constexpr WeekdayCode kWeekdays[] = {
    {u"SU", 1, u"日"}, {u"MO", 2, u"月"}, {u"TU", 3, u"火"}, {u"WE", 4, u"水"},
    {u"TH", 5, u"木"}, {u"FR", 6, u"金"}, {u"SA", 7, u"土"},
};

const WeekdayCode* findWeekday(const QString& code)
{
    const QString upper = code.toUpper();
    for (const WeekdayCode& day : kWeekdays) {
        if (upper == QStringView(day.code)) {
            return &day;
        }
    }
    return nullptr;
}

QHash<QString, QString> readParts(const QString& rrule)
{
    QHash<QString, QString> parts;
    for (const QString& piece : rrule.split(u';', Qt::SkipEmptyParts)) {
        // Leading equals signs are stepped over, so "=FREQ=DAILY" still gives the key FREQ; a
        // later one, as in "A==b", belongs to the value.
        qsizetype keyStart = 0;
        while (keyStart < piece.size() && piece[keyStart] == u'=') {
            ++keyStart;
        }
        const qsizetype equals = piece.indexOf(u'=', keyStart);
        if (equals < 0) {
            continue;
        }
        const QString key = piece.mid(keyStart, equals - keyStart).toUpper();
        const QString value = piece.mid(equals + 1);
        // Pieces without a value are dropped before the duplicate check, so "BYHOUR=;BYHOUR=9" is
        // not a contradiction.
        if (key.isEmpty() || value.isEmpty()) {
            continue;
        }
        if (parts.contains(key)) {
            return {};
        }
        parts.insert(key, value);
    }
    return parts;
}

/**
 * The instant `offsetSecs` after the full hour `hour` of `day` in `zone`, expressed in `zone`; nothing in a
 * DST gap or out of range. A repeated hour resolves the same way on every call.
 */
std::optional<QDateTime> candidate(const QDate& day, int hour, qint64 offsetSecs, const QTimeZone& zone)
{
    // The hour must be 0 to 23, as parsedHours ensures: QDateTime turns an invalid time into
    // midnight instead of failing.
    const QDateTime base(day, QTime(hour, 0), zone);
    if (!base.isValid()) {
        return std::nullopt;
    }
    // The offset is added as elapsed time, not set as a minute field, so 5400 seconds after hour 9
    // is normally 10:30.
    qint64 offsetMs = 0;
    qint64 ms = 0;
    if (__builtin_mul_overflow(offsetSecs, kMsPerSecond, &offsetMs) ||
        __builtin_add_overflow(base.toMSecsSinceEpoch(), offsetMs, &ms)) {
        return std::nullopt;
    }
    QDateTime result = QDateTime::fromMSecsSinceEpoch(ms, zone);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}

// Two digits are a minimum, not a limit. The buffer holds even two 20-character numbers, the colon
// and the null.
QString twoDigits(qint64 hour, qint64 minute)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(hour), static_cast<long long>(minute));
    return QString::fromLatin1(buffer);
}

} // namespace

// m_rrule must stay declared before m_parts, because the argument has been moved from and the
// parts are read from the member.
CodexScheduleRule::CodexScheduleRule(QString rrule)
    : m_rrule(std::move(rrule))
    , m_parts(readParts(m_rrule))
{
}

// An absent key and a value that does not parse look the same to callers, whose value_or default
// covers both.
std::optional<qint64> CodexScheduleRule::integerPart(const QString& key) const
{
    const auto it = m_parts.constFind(key);
    if (it == m_parts.cend()) {
        return std::nullopt;
    }
    return parseStrictInt64(*it);
}

// BYMINUTE=30 with BYSECOND=15 gives 1815. Values above 59 are not clamped: BYMINUTE=90 carries
// into the next hour.
std::optional<qint64> CodexScheduleRule::offsetSeconds() const
{
    const qint64 minute = integerPart(QStringLiteral("BYMINUTE")).value_or(0);
    const qint64 second = integerPart(QStringLiteral("BYSECOND")).value_or(0);
    qint64 minuteSecs = 0;
    qint64 total = 0;
    if (__builtin_mul_overflow(minute, 60, &minuteSecs) || __builtin_add_overflow(minuteSecs, second, &total)) {
        return std::nullopt;
    }
    return total;
}

QList<int> CodexScheduleRule::parsedHours() const
{
    QList<int> hours;
    const QString value = m_parts.value(QStringLiteral("BYHOUR"), QStringLiteral("0"));
    for (const QString& piece : value.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<qint64> hour = parseStrictInt64(piece);
        if (hour && *hour >= 0 && *hour <= 23) {
            hours.append(static_cast<int>(*hour));
        }
    }
    // firstOnDays returns its first match, so the hours must ascend: "17,25,9" becomes 9, 17.
    std::sort(hours.begin(), hours.end());
    if (hours.isEmpty()) {
        hours.append(0);
    }
    return hours;
}

std::optional<int> CodexScheduleRule::weekdayNumber(const QString& code)
{
    const WeekdayCode* day = findWeekday(code);
    return day ? std::optional<int>(day->number) : std::nullopt;
}

QString CodexScheduleRule::weekdayLabel(const QString& code)
{
    const WeekdayCode* day = findWeekday(code);
    return day ? QString::fromUtf16(day->label) : code;
}

std::optional<QDateTime> CodexScheduleRule::nextRun(const QDateTime& after, const QTimeZone& zone) const
{
    if (!zone.isValid()) {
        return std::nullopt;
    }
    // Only keys were upper-cased, so the value must be spelled exactly as below.
    const QString frequency = m_parts.value(QStringLiteral("FREQ"));
    if (frequency == u"DAILY") {
        return nextDailyRun(after, zone);
    }
    if (frequency == u"WEEKLY") {
        return nextWeeklyRun(after, zone);
    }
    if (frequency == u"HOURLY") {
        return nextHourlyRun(after, zone);
    }
    return std::nullopt;
}

// Tries `days` calendar days, counting the one `after` falls on in `zone`. `weekdays` uses the
// Sunday 1 to Saturday 7 numbering. Days and hours ascend and share one offset, so the first match
// is the earliest of those tried.
std::optional<QDateTime> CodexScheduleRule::firstOnDays(const QDateTime& after, const QTimeZone& zone, int days,
                                                        const QList<int>& weekdays) const
{
    const std::optional<qint64> offset = offsetSeconds();
    if (!offset) {
        return std::nullopt;
    }
    const QList<int> hours = parsedHours();
    const QDate start = after.toTimeZone(zone).date();
    // Converted once: comparing with a local `after` would convert it through the C library per candidate.
    const qint64 afterMs = after.isValid() ? after.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    for (int dayOffset = 0; dayOffset < days; ++dayOffset) {
        const QDate day = start.addDays(dayOffset);
        // Qt counts Monday 1 to Sunday 7; this maps Sunday to 7 % 7 + 1 = 1 and Saturday to 6 % 7
        // + 1 = 7.
        if (!day.isValid() || !weekdays.contains(day.dayOfWeek() % 7 + 1)) {
            continue;
        }
        for (const int hour : hours) {
            const std::optional<QDateTime> run = candidate(day, hour, *offset, zone);
            // Strictly later, so passing a returned run back in moves on to the following one.
            if (run && run->toMSecsSinceEpoch() > afterMs) {
                return run;
            }
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> CodexScheduleRule::nextDailyRun(const QDateTime& after, const QTimeZone& zone) const
{
    // The second day usually answers once today's hours are past; the others carry the search over
    // days whose hour yields no candidate.
    return firstOnDays(after, zone, 8, {1, 2, 3, 4, 5, 6, 7});
}

std::optional<QDateTime> CodexScheduleRule::nextWeeklyRun(const QDateTime& after, const QTimeZone& zone) const
{
    QList<int> weekdays;
    for (const QString& code : m_parts.value(QStringLiteral("BYDAY")).split(u',', Qt::SkipEmptyParts)) {
        if (const std::optional<int> number = weekdayNumber(code)) {
            weekdays.append(*number);
        }
    }
    // Unknown codes are ignored, and when none is left every day counts: "MO,XX" means Monday,
    // "XX" alone means daily.
    if (weekdays.isEmpty()) {
        weekdays = {1, 2, 3, 4, 5, 6, 7};
    }
    // Fifteen days include the start day's weekday three times, so a weekly run already past today
    // is found at offset 7, or at 14 if that one yields no candidate.
    return firstOnDays(after, zone, 15, weekdays);
}

// Counts from the minute mark in the hour of `after`, not from a fixed origin. With BYMINUTE=30
// and INTERVAL=2, 10:20 gives 10:30 whatever the interval, while 10:45 gives 12:30.
std::optional<QDateTime> CodexScheduleRule::nextHourlyRun(const QDateTime& after, const QTimeZone& zone) const
{
    // At least 1, which also keeps the division by stepMs below from dividing by zero.
    const qint64 interval = std::max<qint64>(1, integerPart(QStringLiteral("INTERVAL")).value_or(1));
    const QDateTime local = after.toTimeZone(zone);
    std::optional<QDateTime> first;
    if (const std::optional<qint64> offset = offsetSeconds()) {
        first = candidate(local.date(), local.time().hour(), *offset, zone);
    }
    const qint64 afterMs = after.toMSecsSinceEpoch();
    // Without a usable mark the count starts at `after` itself, so the result is one interval
    // later.
    const qint64 startMs = first ? first->toMSecsSinceEpoch() : afterMs;
    if (startMs > afterMs) {
        return first;
    }
    // Skip all whole intervals at once, so a far-off BYMINUTE cannot make this loop.
    qint64 stepMs = 0;
    qint64 behindMs = 0;
    qint64 advanceMs = 0;
    qint64 resultMs = 0;
    // The order matters, as each step uses the result before it. The quotient rounds down and the
    // added 1 makes the result strictly later, even when `after` lies exactly on a mark: 15
    // minutes behind with a 2-hour step advances 0 + 1 steps.
    if (__builtin_mul_overflow(interval, kMsPerHour, &stepMs) || __builtin_sub_overflow(afterMs, startMs, &behindMs) ||
        __builtin_mul_overflow(behindMs / stepMs + 1, stepMs, &advanceMs) ||
        __builtin_add_overflow(startMs, advanceMs, &resultMs)) {
        return std::nullopt;
    }
    QDateTime result = QDateTime::fromMSecsSinceEpoch(resultMs, zone);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}

// Unlike parsedHours, this adds no default hour and no range check, so a rule without BYHOUR shows
// no time although nextRun uses hour 0. "FREQ=DAILY;BYHOUR=17,9;BYMINUTE=5" reads "毎日
// 09:05、17:05".
QString CodexScheduleRule::description() const
{
    const QString frequency = m_parts.value(QStringLiteral("FREQ"));
    QList<qint64> hours;
    for (const QString& piece : m_parts.value(QStringLiteral("BYHOUR")).split(u',', Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> hour = parseStrictInt64(piece)) {
            hours.append(*hour);
        }
    }
    std::sort(hours.begin(), hours.end());
    const qint64 minute = integerPart(QStringLiteral("BYMINUTE")).value_or(0);
    QStringList times;
    for (const qint64 hour : hours) {
        times.append(twoDigits(hour, minute));
    }

    if (frequency == u"DAILY") {
        return times.isEmpty() ? QStringLiteral("毎日") : QStringLiteral("毎日 ") + times.join(u"、");
    }
    if (frequency == u"WEEKLY") {
        QStringList labels;
        // Days keep their written order, so "MO,FR" reads "月・金曜日".
        for (const QString& code : m_parts.value(QStringLiteral("BYDAY")).split(u',', Qt::SkipEmptyParts)) {
            labels.append(weekdayLabel(code));
        }
        const QString days = labels.isEmpty() ? QStringLiteral("毎週") : labels.join(u"・") + QStringLiteral("曜日");
        return times.isEmpty() ? days : days + u' ' + times.join(QStringLiteral(", "));
    }
    if (frequency == u"HOURLY") {
        const std::optional<qint64> interval =
            parseStrictInt64(m_parts.value(QStringLiteral("INTERVAL"), QStringLiteral("1")));
        // An interval that does not parse reads as every hour, matching the default in
        // nextHourlyRun.
        if (!interval || *interval == 1) {
            return QStringLiteral("毎時");
        }
        return QString::number(*interval) + QStringLiteral("時間ごと");
    }
    // Also reached when a repeated key emptied the map, so the user sees the text as written.
    return m_rrule.isEmpty() ? QStringLiteral("スケジュールなし") : m_rrule;
}

} // namespace velmora

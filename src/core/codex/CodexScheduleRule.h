#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * The recurrence rule of a Codex automation ("FREQ=DAILY;BYHOUR=9;BYMINUTE=30"), read for its next
 * run and a short Japanese description. Only FREQ DAILY, WEEKLY and HOURLY with BYHOUR, BYMINUTE,
 * BYSECOND, BYDAY and INTERVAL are understood. Times are read on the wall clock of the zone the caller
 * passes.
 */
class CodexScheduleRule
{
public:
    explicit CodexScheduleRule(QString rrule);

    /**
     * Key to value: keys upper-cased, values as written. A rule that names one key twice is
     * contradictory and yields no parts at all, so it has no next run and is described by its text.
     */
    const QHash<QString, QString>& parts() const { return m_parts; }

    /** The first run strictly later than `after`, expressed in `zone`; nothing for an unknown frequency. */
    std::optional<QDateTime> nextRun(const QDateTime& after, const QTimeZone& zone) const;
    QString description() const;

    /** The run hours 0–23 of BYHOUR, ascending with duplicates; hour 0 when none is valid. */
    QList<int> parsedHours() const;
    /** Sunday 1 … Saturday 7 for a two-letter code in any case; nothing otherwise. */
    static std::optional<int> weekdayNumber(const QString& code);
    /** The Japanese day letter for a code, else the code as written. */
    static QString weekdayLabel(const QString& code);

private:
    std::optional<QDateTime> nextDailyRun(const QDateTime& after, const QTimeZone& zone) const;
    std::optional<QDateTime> nextWeeklyRun(const QDateTime& after, const QTimeZone& zone) const;
    std::optional<QDateTime> nextHourlyRun(const QDateTime& after, const QTimeZone& zone) const;
    std::optional<QDateTime> firstOnDays(const QDateTime& after, const QTimeZone& zone, int days,
                                         const QList<int>& weekdays) const;
    /** Seconds after the full hour given by BYMINUTE and BYSECOND; nothing when that overflows. */
    std::optional<qint64> offsetSeconds() const;
    std::optional<qint64> integerPart(const QString& key) const;

    QString m_rrule;
    QHash<QString, QString> m_parts;
};

} // namespace velmora

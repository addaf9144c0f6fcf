/*
 * Lays out the heatmaps' window of days and places moments in it. Both steps convert to the given
 * zone before taking the date, so callers must pass the same zone to each for cells to line up.
 */
#include "core/present/charts/HeatmapCalendar.h"

#include "core/text/VelmoraFormat.h"

namespace velmora {

QList<QDate> HeatmapCalendar::days(const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<QDate> result;
    result.reserve(dayCount);
    for (int i = 0; i < dayCount; ++i) {
        // Runs from today − 13 at i = 0 to today at i = 13.
        const QDate day = today.addDays(i - (dayCount - 1));
        result.append(day.isValid() ? day : today);
    }
    return result;
}

std::optional<int> HeatmapCalendar::dayIndex(const QDate& firstDay, const QDateTime& moment, const QTimeZone& zone)
{
    if (!firstDay.isValid() || !moment.isValid()) {
        return std::nullopt;
    }
    const QDate day = moment.toTimeZone(zone).date();
    if (!day.isValid()) {
        return std::nullopt;
    }
    const qint64 offset = firstDay.daysTo(day);
    // Offsets 0 to 13 are cells; yesterday's first excluded day gives −1, and the day after the
    // last gives 14.
    if (offset < 0 || offset >= dayCount) {
        return std::nullopt;
    }
    return int(offset);
}

QString HeatmapCalendar::dayLabel(const QDate& day)
{
    return VelmoraFormat::monthDay(day);
}

} // namespace velmora

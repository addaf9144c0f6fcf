#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * The fourteen calendar days of the day heatmaps. Days are counted on local calendar dates, never as
 * elapsed seconds divided by a day's length, so a daylight-saving change cannot move a run into the
 * neighbouring cell.
 */
class HeatmapCalendar
{
public:
    static constexpr int dayCount = 14;

    /** The fourteen days ending with the day of `now` in `zone`, oldest first; a day that cannot be formed is today. */
    static QList<QDate> days(const QDateTime& now, const QTimeZone& zone);

    /** The cell of `moment` counted from `firstDay`; nothing before it, after the last day or for an invalid date. */
    static std::optional<int> dayIndex(const QDate& firstDay, const QDateTime& moment, const QTimeZone& zone);

    /** The day as the charts' tooltips name it ("M/d"). */
    static QString dayLabel(const QDate& day);
};

} // namespace velmora

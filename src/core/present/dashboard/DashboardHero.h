#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/DashboardSchedule.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The hero card's verdict and its four key figures. */
class DashboardHero
{
public:
    /** The coloured dot, the one-line verdict and the summary line. */
    struct Status
    {
        ThemeTint color;
        QString heading;
        QString summary;
        bool operator==(const Status&) const = default;
    };

    /** One key figure. `icon` is a symbol name, empty for none. */
    struct Tile
    {
        QString label;
        QString value;
        ThemeTint valueColor;
        std::optional<QString> detail;
        ThemeTint detailColor;
        QString icon;

        /** label, ", ", value [", " detail]: the tile reads as one element. */
        QString accessibleName() const;
        bool operator==(const Tile&) const = default;
    };

    /** Failing jobs (paused included) first; then whether anything is active, has run, is running. */
    static Status status(const DashboardData& data, const DashboardMetrics& metrics);
    /** Runs and failures of the last 24 hours, the next run, the active jobs. */
    static QList<Tile> tiles(const DashboardData& data, const DashboardMetrics& metrics);
    /** The same with the jobs' next run already found. */
    static QList<Tile> tiles(const DashboardData& data, const DashboardMetrics& metrics,
                             const std::optional<DashboardSchedule::NextRun>& nextRun);
    /** "<1%" strictly between 0 and 1 %, else printf's "%.0f%%" (ties to even: 0.125 gives "12%"). */
    static QString formatPercent(double fraction);
};

} // namespace velmora

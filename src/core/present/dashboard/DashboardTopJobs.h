#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QString>

namespace velmora {

/** The busiest jobs of the last seven calendar days. */
class DashboardTopJobs
{
public:
    struct Entry
    {
        CronJob job;
        /** Runs started since the window start, running ones included. */
        int runs = 0;
        /** Those with a non-zero exit code. */
        int fails = 0;

        /** "12回" */
        QString runsText() const;
        /** "失敗 3回" or "失敗なし". */
        QString failText() const;
        ThemeTint failColor() const;
        QString tooltip() const;
        bool operator==(const Entry&) const = default;
    };

    struct Card
    {
        /** Most runs first, then names by collation; at most eight. */
        QList<Entry> entries;
        /** The first entry's runs, at least 1: the run count that fills a whole bar. */
        int maxRuns = 1;
    };

    static constexpr qsizetype maxEntries = 8;
    static constexpr int windowDays = 7;

    /** Counts each job's runs started at or after `now` − 7 calendar days (no upper bound). */
    static Card card(const DashboardData& data, const DashboardMetrics& metrics);
    /** The start of the seven-day window in the data's zone, or `now` when the calendar gives none. */
    static QDateTime windowStart(const QDateTime& now, const QTimeZone& zone);
    /** runs × width ÷ maxRuns, never below 2 px. */
    static double fillWidth(int runs, int maxRuns, double barWidth);
    /** The symbol of a job's kind. */
    static QString symbol(CronJob::JobType type);
};

} // namespace velmora

#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardMetrics.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

/** The duration anomaly card: per-job statistics of finished runs, the slow jobs and the longest p95. */
class DashboardDurations
{
public:
    /** The statistics of one job's samples: runs with both an exit code and a finish time. */
    struct JobStats
    {
        CronJob job;
        double latestSeconds = 0;
        /** The mean of at most the eight samples before the newest. */
        double avgSeconds = 0;
        double p50Seconds = 0;
        double p95Seconds = 0;
        double maxSeconds = 0;
        int runCount = 0;
        QDateTime latestStartedAt;

        /** The newest took over 5 s and over max(2.5 × average, average + 10 s). */
        bool isSlow() const;
        /** latest ÷ max(average, 0.1). */
        double latestRatio() const;

        /** "最新 … · 平均 …" */
        QString slowDetail() const;
        /** "%.1fx" */
        QString ratioText() const;
        QString slowTooltip() const;
        QString longestTooltip() const;
        bool operator==(const JobStats&) const = default;
    };

    struct Card
    {
        /** Slow first, then larger p95, then job order. */
        QList<JobStats> stats;
        /** The first three slow records. */
        QList<JobStats> slowRows;
        /** By p95, larger first; at most five. */
        QList<JobStats> longestRows;
        /** The p95 that fills a whole bar, at least 1 s. */
        double maxP95 = 1;
        /** "計測 n件" */
        QString pillText;
        /** The page-wide median and 95th percentile, and the number of slow rows shown. */
        QString p50Text;
        QString p95Text;
        QString slowCountText;
    };

    static constexpr qsizetype maxSlowRows = 3;
    static constexpr qsizetype maxLongestRows = 5;

    /** One record per job with at least two samples, ordered as the card lists them. */
    static QList<JobStats> jobStats(const QList<CronJob>& jobs, const DashboardMetrics& metrics);
    static Card card(const DashboardData& data, const DashboardMetrics& metrics);
    static bool isSlow(double latestSeconds, double avgSeconds);
    /** The filled share of a longest-row bar: p95 ÷ maxP95, at most 1. */
    static double barFraction(double p95Seconds, double maxP95);
};

} // namespace velmora

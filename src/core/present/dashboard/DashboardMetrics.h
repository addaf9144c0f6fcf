#pragma once

#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"
#include "core/present/dashboard/DashboardHistory.h"
#include "core/present/dashboard/RunStatusColumn.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace velmora {

/**
 * The one aggregate every dashboard card draws from, computed once per evaluation of the page: the
 * loaded runs, the runs of the last 24 hours, 72 twenty-minute buckets of those hours, the failed runs
 * newest first and the page-wide duration percentiles. What does not move with the clock comes from the
 * kept `history`; only the last day's runs are read again. Runs are held by pointer into `history`, jobs
 * into the list they were computed from, which must outlive the metrics unchanged.
 */
struct DashboardMetrics
{
    /** One twenty-minute slot of the matrix: [start, start + 20 min). */
    struct RunBucket
    {
        int index = 0;
        QDateTime start;
        int success = 0;
        int running = 0;
        int failed = 0;

        int count(RunStatusColumn status) const;
        int total() const { return success + running + failed; }
        QDateTime end() const { return start.addSecs(bucketSeconds); }
        bool operator==(const RunBucket&) const = default;
    };

    static constexpr int bucketCount = 72;
    static constexpr qint64 bucketSeconds = 1200;
    static constexpr qint64 daySeconds = 86400;

    /** The zone the window was computed in; its times are shown in it. */
    QTimeZone timeZone;
    /** Every job under its id; of two jobs sharing an id the earlier one. */
    QHash<QString, const CronJob*> jobsByID;
    /** The loaded runs per job and what was worked out of them; never null. */
    std::shared_ptr<const DashboardHistory> history;
    /** How many runs are loaded, finished or not. */
    qsizetype runCount = 0;
    /** The loaded runs started at or after `now` − 24 h: by job id, each job's in its stored order. */
    QList<const RunSummary*> runs24h;
    /** The 24 hours up to `windowEnd`, oldest first; a bucket's position is its index. */
    QList<RunBucket> runBuckets;
    /** Every loaded run with a non-zero exit code, newest start first (stable). */
    QList<const RunSummary*> recentFailures;
    /** Percentiles of every loaded run that has a finish time, in seconds. */
    double durationP50 = 0;
    double durationP95 = 0;

    /** The metrics of the whole history, read from scratch. */
    static DashboardMetrics compute(const QList<CronJob>& jobs, const RunHistory& logsByJob,
                                    const QDateTime& now, const QTimeZone& zone);
    /** The metrics over a kept history: only the runs of the last day are read. */
    static DashboardMetrics computeOver(const QList<CronJob>& jobs, std::shared_ptr<const DashboardHistory> history,
                                    const QDateTime& now, const QTimeZone& zone);

    /** The job with this id, or null. */
    const CronJob* job(const QString& id) const { return jobsByID.value(id, nullptr); }

    /**
     * The window end: `date`'s wall-clock minute raised to 0, 20, 40 or 60 with the seconds dropped first,
     * so 10:00:30 gives 10:00:00. A mark that does not exist (a daylight-saving gap) gives `date` itself;
     * a mark that exists twice is taken at `date`'s own offset, so the end stays the next mark.
     */
    static QDateTime ceilToTwentyMinute(const QDateTime& date, const QTimeZone& zone);
    /** Linear interpolation in an ascending list; 0 for none; p clamped to 0…1, NaN taken as 1. */
    static double percentile(const QList<double>& sorted, double p);
    /** Finish minus start in seconds, never negative; nothing without a finish time. */
    static std::optional<double> durationSeconds(const RunSummary& log);
    /** The percentile of values in any order, reordering them; the same result as `percentile` of them sorted. */
    static double percentileUnsorted(QList<double>& values, double p);
};

} // namespace velmora

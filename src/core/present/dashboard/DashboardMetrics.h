#pragma once

#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"
#include "core/present/dashboard/RunStatusColumn.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * The one aggregate every dashboard card draws from, computed once per evaluation of the page: the
 * loaded runs, the runs of the last 24 hours, 72 twenty-minute buckets of those hours, the failed runs
 * newest first and the page-wide duration percentiles. Runs and jobs are held by pointer into the lists
 * it was computed from, so those must outlive it unchanged.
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

    /**
     * What the cards read of one run, packed small: every card walks the runs of every job at each
     * evaluation, and walking these instead of the full records keeps that within the cache.
     */
    struct RunFacts
    {
        qint64 startMs = 0;
        /** Finish minus start, never negative; −1 without a finish time. */
        qint64 durationMs = -1;
        qint64 exitCode = 0;
        bool hasStart = false;
        bool hasExitCode = false;

        bool hasFinish() const { return durationMs >= 0; }
        double seconds() const { return static_cast<double>(durationMs) / 1000.0; }
    };

    /** Where one job's runs lie in `allLogs` and `facts`: [begin, end). */
    struct Range
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    static constexpr int bucketCount = 72;
    static constexpr qint64 bucketSeconds = 1200;
    static constexpr qint64 daySeconds = 86400;

    /** The zone the window was computed in; its times are shown in it. */
    QTimeZone timeZone;
    /** Every job under its id; of two jobs sharing an id the earlier one. */
    QHash<QString, const CronJob*> jobsByID;
    /** Every loaded run: the job lists one after another, by job id, each in its stored order. */
    QList<const RunSummary*> allLogs;
    /** The facts of `allLogs`, index for index. */
    QList<RunFacts> facts;
    /** Each list of the input, by the job id it was filed under. */
    QHash<QString, Range> rangeByJob;
    /** The runs of `allLogs`, in its order, started at or after `now` − 24 h. */
    QList<const RunSummary*> runs24h;
    /** The 24 hours up to `windowEnd`, oldest first; a bucket's position is its index. */
    QList<RunBucket> runBuckets;
    /** Every loaded run with a non-zero exit code, newest start first (stable). */
    QList<const RunSummary*> recentFailures;
    /** Percentiles of every loaded run that has a finish time, in seconds. */
    double durationP50 = 0;
    double durationP95 = 0;

    static DashboardMetrics compute(const QList<CronJob>& jobs, const RunHistory& logsByJob,
                                    const QDateTime& now, const QTimeZone& zone);

    /** The job with this id, or null. */
    const CronJob* job(const QString& id) const { return jobsByID.value(id, nullptr); }
    /** The runs filed under a job id; empty for none. */
    Range range(const QString& jobId) const { return rangeByJob.value(jobId); }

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
    static RunFacts factsOf(const RunSummary& log);
    /** The percentile of values in any order, reordering them; the same result as `percentile` of them sorted. */
    static double percentileUnsorted(QList<double>& values, double p);
};

} // namespace velmora

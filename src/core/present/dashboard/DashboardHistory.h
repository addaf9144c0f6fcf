#pragma once

#include "core/model/RunSummary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

/**
 * What the dashboard's figures read of the run history that does not move with the clock, kept from one
 * evaluation to the next: per job its runs and where its open, settled, failed and timed runs are, with
 * its duration figures; over every job the run count, the durations in order and the failures newest
 * first.
 *
 * A new history is taken in list by list (`update`): a job whose list the history still shares with the
 * previous state keeps what was worked out for it, so a clock tick reads no run outside the last day and
 * a refresh that changed one job goes over that job's runs alone. The state shares the history's lists,
 * never copies them; the runs its figures point at live as long as the state does.
 */
class DashboardHistory
{
public:
    /** How many of a job's newest samples (runs with an exit code and a finish time) are kept by index. */
    static constexpr qsizetype recentSamples = 9;
    /** A job's duration figures need this many samples. */
    static constexpr qsizetype minimumSamples = 2;
    /** The latest sample is compared with the mean of at most this many before it. */
    static constexpr qsizetype averagedSamples = 8;

    /** Figures over one job's samples, in list order. */
    struct Durations
    {
        qsizetype count = 0;
        double latestSeconds = 0;
        /** The mean of at most `averagedSamples` samples before the latest. */
        double averageSeconds = 0;
        double maxSeconds = 0;
        double p50Seconds = 0;
        double p95Seconds = 0;
        /** The index of the latest sample in the job's runs. */
        qsizetype latest = -1;
    };

    /** Runs started at or after a moment, and the failed ones among them. */
    struct WindowCount
    {
        int runs = 0;
        int fails = 0;
    };

    struct Job
    {
        /** The list as the history holds it, oldest first; only ever read, so it stays shared. */
        QList<RunSummary> runs;
        /** Every start readable and none before the previous one: time windows are found by halving. */
        bool ordered = true;
        /** The newest run without an exit code, and the newest with one; −1 for none. */
        qsizetype lastOpen = -1;
        qsizetype lastSettled = -1;
        /** The indices of the newest samples, oldest first, at most `recentSamples`. */
        QList<qsizetype> recent;
        qsizetype sampleCount = 0;
        /** Figures over every sample; `count` is 0 below `minimumSamples`. */
        Durations durations;
        /** The indices of runs with a non-zero exit code, in list order. */
        QList<qsizetype> failures;

        /** The first run started at or after `ms` (since the epoch); only for an ordered list. */
        qsizetype firstStartedFrom(qint64 ms) const;
        WindowCount countFrom(qint64 ms) const;
    };

    /**
     * The state for `history`, built on `previous` where a job's list is still the one it read; null
     * `previous` reads everything.
     */
    static std::shared_ptr<const DashboardHistory> update(const std::shared_ptr<const DashboardHistory>& previous,
                                                          const RunHistory& history);

    /** The job filed under this id, or null. */
    const Job* job(const QString& id) const;
    /** Every job id of the history in ascending order: the order runs of different jobs are taken in. */
    const QStringList& jobIds() const { return m_ids; }
    qsizetype runCount() const { return m_runCount; }
    /** Every run with a non-zero exit code, newest start first; equal starts in job id, then list order. */
    const QList<const RunSummary*>& failures() const { return m_failures; }
    /** The duration of every run with a finish time in milliseconds, ascending. */
    const QList<qint64>& durations() const { return m_durations; }
    /** Percentiles of those durations, in seconds. */
    double durationP50() const { return m_p50; }
    double durationP95() const { return m_p95; }
    /** How many job lists the update that made this state went over (a new state counts every one). */
    qsizetype jobsRead() const { return m_jobsRead; }

    /** Finish minus start in milliseconds, never negative; 0 when either is unreadable; −1 without a finish. */
    static qint64 durationMs(const RunSummary& run);
    /** The start in milliseconds since the epoch, or the lowest value when it is unreadable. */
    static qint64 startMs(const RunSummary& run);

private:
    static Job jobOf(const QList<RunSummary>& runs);
    void finish(bool failuresChanged);

    QHash<QString, Job> m_jobs;
    QStringList m_ids;
    qsizetype m_runCount = 0;
    QList<qint64> m_durations;
    QList<const RunSummary*> m_failures;
    double m_p50 = 0;
    double m_p95 = 0;
    qsizetype m_jobsRead = 0;
};

} // namespace velmora

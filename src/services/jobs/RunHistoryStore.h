#pragma once

#include "core/model/ExecutionLog.h"
#include "core/model/RunOutputTail.h"
#include "core/model/RunSummary.h"
#include "services/shell/NewestWins.h"
#include "services/shell/Outcome.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class DatabaseService;

/**
 * The run history for views: recent runs and one run's full output, read on workers so the main thread
 * never waits for the database. Each read hands an Outcome to `done` on the receiver's thread, nothing
 * once the receiver is gone. A read given a NewestWins answers only if no later read through the same
 * NewestWins started meanwhile (a view keeps one per stream it shows, as a member). Summaries carry no
 * output; runLog() has it. `changed` tells views to read again.
 */
class RunHistoryStore : public QObject
{
    Q_OBJECT

public:
    /** The reads behind the store; each may throw and is called on a worker thread. */
    struct Reads
    {
        /** Per job, its newest run started at or after the date that has an exit code. */
        std::function<QHash<QString, ExecutionLog>(const QDateTime&)> lastFinishedByJob;
        /** Summaries of the runs started at or after the date, grouped by job id, oldest first. */
        std::function<RunHistory(const QDateTime&)> runsByJobSince;
        /**
         * The history since the date, read from a snapshot and what changed after it. Optional: without it
         * every history read is whole, through `runsByJobSince`.
         */
        std::function<RunHistorySnapshot(const RunHistorySnapshot& base, const QDateTime&)> history;
        /** One job's newest runs first, at most `limit` of them (negative: all). */
        std::function<QList<ExecutionLog>(const QString& jobId, qint64 limit)> runsOfJob;
        /** One run with its output, or nothing when it is gone. */
        std::function<std::optional<ExecutionLog>(const QString& runId)> run;
        /** The last `maxBytes` of each output of one run, or nothing when it is gone. Optional. */
        std::function<std::optional<RunOutputTail>(const QString& runId, qint64 maxBytes)> runTail;
        /**
         * Starts watching the runs: `written` is called on the main thread once at first and after every
         * committed write to them, until the returned handle goes. Optional.
         */
        std::function<std::shared_ptr<void>(QObject* context, std::function<void()> written)> watch;
    };

    template <typename T>
    using Done = std::function<void(const Outcome<T>&)>;

    /** The reads on the application's database; it must outlive the store. */
    static Reads reads(DatabaseService& database);

    explicit RunHistoryStore(Reads reads, QObject* parent = nullptr);
    /** Waits for reads still running, so none outlives what it reads from. */
    ~RunHistoryStore() override;

    void lastFinishedByJob(const QDateTime& since, QObject* receiver, NewestWins* order,
                           Done<QHash<QString, ExecutionLog>> done);
    void runsByJobSince(const QDateTime& since, QObject* receiver, NewestWins* order,
                        Done<RunHistory> done);
    /**
     * The history since `since`: what changed after `base` applied to it, or a whole read when `base` was
     * never read. The snapshot handed back says whether anything changed.
     */
    void history(const RunHistorySnapshot& base, const QDateTime& since, QObject* receiver, NewestWins* order,
                 Done<RunHistorySnapshot> done);
    void runsOfJob(const QString& jobId, qint64 limit, QObject* receiver, NewestWins* order,
                   Done<QList<ExecutionLog>> done);
    /** The run's full record with both outputs; an empty optional when the run no longer exists. */
    void runLog(const QString& runId, QObject* receiver, NewestWins* order, Done<std::optional<ExecutionLog>> done);

    /**
     * The last `maxBytes` of each output of one run, read without loading them whole; an empty optional when
     * the run no longer exists or the store has no such read.
     */
    void runTail(const QString& runId, qint64 maxBytes, QObject* receiver, Done<std::optional<RunOutputTail>> done);

    /** Blocks until every read started so far has ended; their answers still come through the event loop. */
    void waitForReads();

signals:
    /** Runs were saved or deleted through this process's database: what a view shows may be stale. */
    void changed();

private:
    template <typename Work, typename T>
    void read(QObject* receiver, NewestWins* order, Work work, Done<T> done, QThreadPool* pool = nullptr);

    Reads m_reads;
    QThreadPool m_pool;
    // One run's output, which a sheet waits for, is read beside the history and never queues behind a read of
    // weeks of runs.
    QThreadPool m_outputPool;
    std::shared_ptr<void> m_watch;
    bool m_watchStarted = false;
};

} // namespace velmora

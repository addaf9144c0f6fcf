/*
 * Serves run history to views by running database reads on worker threads and delivering each
 * result through a callback. The public methods bind their arguments and a copied read function
 * into a work item, which read() hands to BackgroundTask. History and list reads share a pool of
 * two threads, while a single run's output uses a separate pool of one. A watch started in the
 * constructor turns later database writes into the changed signal.
 */
#include "services/jobs/RunHistoryStore.h"

#include "services/shell/BackgroundTask.h"
#include "storage/DatabaseService.h"
#include "storage/RunQueries.h"
#include "storage/sql/Observation.h"
#include "storage/sql/Statement.h"

namespace velmora {

RunHistoryStore::Reads RunHistoryStore::reads(DatabaseService& database)
{
    // These closures hold the database by reference and run later on workers, so they are valid
    // only while it lives.
    return Reads{
        .lastFinishedByJob = [&database](const QDateTime& since) { return database.fetchLastFinishedLogsByJob(since); },
        .runsByJobSince = [&database](const QDateTime& since) { return database.fetchLogsByJob(since); },
        .history = [&database](const RunHistorySnapshot& base, const QDateTime& since) {
            // This read goes through the writer's connection, and the lambda may capture by
            // reference because it is used within the call.
            return database.writer().read(
                [&](Connection& connection) { return RunQueries::refreshHistory(connection, base, since); });
        },
        .runsOfJob = [&database](const QString& jobId,
                                 qint64 limit) { return database.fetchLogSummaries(jobId, limit); },
        .run = [&database](const QString& runId) { return database.fetchLog(runId); },
        .runTail = [&database](const QString& runId,
                               qint64 maxBytes) { return database.fetchLogTail(runId, maxBytes); },
        .watch = [&database](QObject* context, std::function<void()> written) -> std::shared_ptr<void> {
            // Reading one id is enough to be told of every write to the table, and costs nothing.
            return std::make_shared<ObservationHandle>(observe<bool>(
                database.writer(),
                [](Connection& connection) {
                    Statement statement = connection.prepare(QStringLiteral("SELECT id FROM execution_logs LIMIT 1"));
                    return statement.step();
                },
                context, [written = std::move(written)](bool) { written(); }));
        },
    };
}

RunHistoryStore::RunHistoryStore(Reads reads, QObject* parent)
    : QObject(parent)
    , m_reads(std::move(reads))
{
    // Reads hold pooled connections: a few at a time are enough, and the pool stays free for writes.
    m_pool.setMaxThreadCount(2);
    // One more reader at most: the main thread's own short reads still find one free.
    m_outputPool.setMaxThreadCount(1);
    // The handle is kept as a shared_ptr<void>, which still runs the real destructor, so resetting
    // it ends the watch. A store built without this read never emits changed.
    if (m_reads.watch) {
        m_watch = m_reads.watch(this, [this] {
            // The first delivery is the watch starting, not a change.
            if (m_watchStarted) {
                emit changed();
            }
            m_watchStarted = true;
        });
    }
}

RunHistoryStore::~RunHistoryStore()
{
    // The watch goes first because its callback uses this store. The wait then keeps queued and
    // running reads from outliving what their functions refer to.
    m_watch.reset();
    waitForReads();
}

void RunHistoryStore::waitForReads()
{
    m_pool.waitForDone();
    m_outputPool.waitForDone();
}

template <typename Work, typename T>
void RunHistoryStore::read(QObject* receiver, NewestWins* order, Work work, Done<T> done, QThreadPool* pool)
{
    // A null pool means the shared one; only the output reads name another.
    QThreadPool* workers = pool != nullptr ? pool : &m_pool;
    // With an order, a newer read supersedes older ones still under way. Without one, each read
    // delivers independently, as runTail() does.
    if (order != nullptr) {
        BackgroundTask::runNewest(receiver, *order, std::move(work), std::move(done), workers);
    } else {
        BackgroundTask::run(receiver, std::move(work), std::move(done), workers);
    }
}

void RunHistoryStore::lastFinishedByJob(const QDateTime& since, QObject* receiver, NewestWins* order,
                                        Done<QHash<QString, ExecutionLog>> done)
{
    // The function is copied into the closure, so the worker never touches m_reads.
    read(receiver, order, [fetch = m_reads.lastFinishedByJob, since] { return fetch(since); }, std::move(done));
}

void RunHistoryStore::runsByJobSince(const QDateTime& since, QObject* receiver, NewestWins* order,
                                     Done<RunHistory> done)
{
    read(receiver, order, [fetch = m_reads.runsByJobSince, since] { return fetch(since); }, std::move(done));
}

void RunHistoryStore::history(const RunHistorySnapshot& base, const QDateTime& since, QObject* receiver,
                              NewestWins* order, Done<RunHistorySnapshot> done)
{
    // The incremental read is optional, and calling an empty std::function would throw, so it is
    // tested before use.
    if (m_reads.history) {
        read(receiver, order, [fetch = m_reads.history, base, since] { return fetch(base, since); }, std::move(done));
        return;
    }
    // The fallback ignores base and builds a complete snapshot from the grouped runs. The count is
    // summed over the jobs: two jobs with 3 and 2 runs give 5.
    read(
        receiver, order,
        [fetch = m_reads.runsByJobSince, since] {
            RunHistorySnapshot whole;
            whole.runs = fetch(since);
            for (const QList<RunSummary>& runs : std::as_const(whole.runs)) {
                whole.count += runs.size();
            }
            whole.since = since;
            return whole;
        },
        std::move(done));
}

void RunHistoryStore::runsOfJob(const QString& jobId, qint64 limit, QObject* receiver, NewestWins* order,
                                Done<QList<ExecutionLog>> done)
{
    read(receiver, order, [fetch = m_reads.runsOfJob, jobId, limit] { return fetch(jobId, limit); },
         std::move(done));
}

void RunHistoryStore::runLog(const QString& runId, QObject* receiver, NewestWins* order,
                             Done<std::optional<ExecutionLog>> done)
{
    // A full output can wait behind another output read here, but not behind the history reads in
    // the shared pool.
    read(receiver, order, [fetch = m_reads.run, runId] { return fetch(runId); }, std::move(done), &m_outputPool);
}

void RunHistoryStore::runTail(const QString& runId, qint64 maxBytes, QObject* receiver,
                              Done<std::optional<RunOutputTail>> done)
{
    read(
        receiver, nullptr,
        [fetch = m_reads.runTail, runId, maxBytes] {
            // The missing read is handled inside the work, so the caller still gets its answer
            // through done, as an empty optional, instead of no callback.
            return fetch ? fetch(runId, maxBytes) : std::optional<RunOutputTail>();
        },
        std::move(done), &m_outputPool);
}

} // namespace velmora

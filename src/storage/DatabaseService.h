#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/model/RunOutputTail.h"
#include "core/model/RunSummary.h"
#include "core/launchd/ManagedService.h"
#include "storage/sql/Pool.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

/**
 * The one owner of the application's database file "velmora.db": it opens the pool, applies the
 * migrations and serves every query on jobs, runs and services. The statements live in one query file per
 * table (JobQueries, RunQueries, ServiceQueries); this class runs them in the pool's transactions. Every operation is synchronous, may be
 * called from any thread and throws the data-access layer's error unchanged (DatabaseError, DecodingError,
 * and ServiceError from saveService); reads see one snapshot, writes commit or leave the file as it was.
 */
class DatabaseService
{
public:
    using Now = std::function<QDateTime()>;

    /** An opened service, or the description of why setting it up failed. */
    struct Setup
    {
        std::unique_ptr<DatabaseService> service;
        QString error;
        /** The database file set up, or the folder that could not be prepared for it. */
        QString path;
    };

    /** Chooses and creates the folder from the environment, then opens and migrates the file in it. */
    static Setup open(Now now = {});
    static Setup openInFolder(const QString& folder, Now now = {});

    /** The process-wide instance, set up on the first call; concurrent first calls wait for it. */
    static const Setup& sharedSetup();
    /** The process-wide instance; only valid once sharedSetup() succeeded (the start-up checks it). */
    static DatabaseService& shared();
    /** The text the start-up reports when setting up failed. */
    static QString setupFailureMessage(const QString& error) { return u"Database setup failed: " + error; }

    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;
    ~DatabaseService();

    const QString& dbPath() const { return m_dbPath; }
    /** The pool seen as the writer, on which change observations run. */
    Pool& writer() { return m_pool; }

    /** All jobs ordered by name, byte order (upper-case ASCII first). */
    QList<CronJob> fetchAllJobs();
    /** Saves a copy with updatedAt set to now: updates the row with its id, or inserts it. */
    void saveJob(const CronJob& job);
    /** Inserts a copy with updatedAt set to now as a new row; an id already taken fails. */
    void insertJob(const CronJob& job);
    /**
     * Updates the row with the job's id from a copy with updatedAt set to now. False when no row has that id
     * (the job was deleted meanwhile): nothing is written then, so a stale copy never brings a job back.
     */
    bool updateJob(const CronJob& job);
    /** Deletes the job with this id, and its runs with it; a missing job is no error. */
    void deleteJob(const CronJob& job);
    /** Saves the run unchanged, by id; an unknown job id fails on the foreign key. */
    void saveLog(const ExecutionLog& log);
    /** The job's newest runs first, at most `limit` (negative: all), outputs left out. */
    QList<ExecutionLog> fetchLogSummaries(const QString& jobId, qint64 limit);
    /** One run in full, or nothing. */
    std::optional<ExecutionLog> fetchLog(const QString& id);
    /** The last `maxBytes` of each output of a run, without loading them whole; nothing when it is gone. */
    std::optional<RunOutputTail> fetchLogTail(const QString& id, qint64 maxBytes);
    /** Summaries of the runs started at or after `since`, grouped by job id, oldest first. */
    RunHistory fetchLogsByJob(const QDateTime& since);
    /** Per job, its newest run started at or after `since` that has an exit code, outputs left out. */
    QHash<QString, ExecutionLog> fetchLastFinishedLogsByJob(const QDateTime& since);
    /** Runs started strictly before `cutoff`. */
    qint64 countLogsBefore(const QDateTime& cutoff);
    /** Deletes the runs started strictly before `cutoff`; gives how many went. */
    qint64 deleteLogsBefore(const QDateTime& cutoff);
    /** All services ordered by name, ignoring ASCII case. */
    QList<ManagedService> fetchServices();
    /** Validates first (nothing is written when that fails), then updates or inserts by id. */
    void saveService(const ManagedService& service);
    /** Deletes the service with this id; a missing one is no error. */
    void deleteService(const ManagedService& service);

    // The reads on a connection the caller holds, for change observations on writer().
    static QList<CronJob> fetchAllJobs(Connection& connection);
    static QList<ExecutionLog> fetchLogSummaries(Connection& connection, const QString& jobId, qint64 limit);
    static QList<ExecutionLog> fetchLogsSince(Connection& connection, const QDateTime& since);

    /** The column list of the summary reads: every run column in record order, outputs as NULL. */
    static const QString& summaryColumns();

private:
    DatabaseService(const QString& dbPath, Now now);

    QString m_dbPath;
    Now m_now;
    Pool m_pool;
};

} // namespace velmora

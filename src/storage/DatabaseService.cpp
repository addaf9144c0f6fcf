/*
 * Brings the database up in a fixed order and then serves as a thin layer between callers and the
 * query classes. `open` prepares the folder, `openInFolder` narrows the file modes, constructs the
 * service (which opens the pool and migrates) and finally tests writing. After that, reads go
 * through `m_pool.read` and changes through `m_pool.write`, with the SQL left to the query
 * classes. The static overloads taking a connection bypass the pool, so their caller decides which
 * transaction they run in.
 */
#include "storage/DatabaseService.h"

#include "storage/sql/DatabaseError.h"
#include "storage/DatabaseFileAccess.h"
#include "storage/DatabaseLocation.h"
#include "storage/DatabaseMigrations.h"
#include "storage/JobQueries.h"
#include "storage/RunQueries.h"
#include "storage/ServiceQueries.h"

#include <QDir>

namespace velmora {

// An empty `now` falls back to the current UTC time; passing one in lets a caller control the
// updatedAt stamps.
DatabaseService::DatabaseService(const QString& dbPath, Now now)
    : m_dbPath(dbPath)
    , m_now(now ? std::move(now) : Now(&QDateTime::currentDateTimeUtc))
    , m_pool(dbPath)
{
    // Migrating in the constructor means no instance exists with an outdated schema: if this
    // throws, the pool is destroyed and the caller gets the exception.
    databaseMigrator().migrate(m_pool);
}

DatabaseService::~DatabaseService() = default;

DatabaseService::Setup DatabaseService::open(Now now)
{
    const DatabaseFolder folder = prepareDatabaseFolder();
    if (!folder.error.isEmpty()) {
        return {nullptr, folder.error, folder.path};
    }
    return openInFolder(folder.path, std::move(now));
}

DatabaseService::Setup DatabaseService::openInFolder(const QString& folder, Now now)
{
    const QString path = QDir(folder).filePath(QStringLiteral("velmora.db"));
    // Must come before the constructor below opens the pool, or SQLite would create a missing file
    // with its own default mode.
    if (const QString error = makeDatabaseFilesPrivate(path); !error.isEmpty()) {
        return {nullptr, error, path};
    }
    try {
        // The constructor is private, so std::make_unique cannot reach it.
        std::unique_ptr<DatabaseService> service(new DatabaseService(path, std::move(now)));
        if (const QString error = checkDatabaseWritable(service->writer()); !error.isEmpty()) {
            // Returning here destroys the service, and with it the pool, so a failed setup leaves
            // nothing open.
            return {nullptr, error, path};
        }
        return {std::move(service), {}, path};
    } catch (const DatabaseError& error) {
        // Covers failures from opening and migrating; exceptions of types not derived from
        // DatabaseError pass through to the caller.
        return {nullptr, error.message(), path};
    }
}

const DatabaseService::Setup& DatabaseService::sharedSetup()
{
    // A function-local static: set up exactly once, and other threads wait for the first.
    static const Setup setup = open();
    return setup;
}

DatabaseService& DatabaseService::shared()
{
    // A failed setup is kept like a successful one: later calls see the same error and no second
    // attempt is made in this process.
    const Setup& setup = sharedSetup();
    if (!setup.service) {
        // qFatal ends the process, so the dereference below is reached only with a service.
        qFatal("%s", qPrintable(setupFailureMessage(setup.error)));
    }
    return *setup.service;
}

QList<CronJob> DatabaseService::fetchAllJobs(Connection& connection)
{
    return JobQueries::fetchAll(connection);
}

QList<CronJob> DatabaseService::fetchAllJobs()
{
    return m_pool.read(&JobQueries::fetchAll);
}

void DatabaseService::saveJob(const CronJob& job)
{
    // The stamp goes on a copy, so the caller's object keeps its old updatedAt until it is fetched
    // again. `insertJob` and `updateJob` do the same.
    CronJob copy = job;
    copy.updatedAt = m_now();
    m_pool.write([&](Connection& c) { JobQueries::upsert(c, copy); });
}

void DatabaseService::insertJob(const CronJob& job)
{
    CronJob copy = job;
    copy.updatedAt = m_now();
    m_pool.write([&](Connection& c) { JobQueries::insert(c, copy); });
}

bool DatabaseService::updateJob(const CronJob& job)
{
    CronJob copy = job;
    copy.updatedAt = m_now();
    return m_pool.write([&](Connection& c) { return JobQueries::update(c, copy); });
}

void DatabaseService::deleteJob(const CronJob& job)
{
    m_pool.write([&](Connection& c) { JobQueries::deleteById(c, job.id); });
}

void DatabaseService::saveLog(const ExecutionLog& log)
{
    m_pool.write([&](Connection& c) { RunQueries::upsert(c, log); });
}

const QString& DatabaseService::summaryColumns()
{
    return RunQueries::summaryColumns();
}

QList<ExecutionLog> DatabaseService::fetchLogSummaries(Connection& connection, const QString& jobId, qint64 limit)
{
    return RunQueries::fetchSummaries(connection, jobId, limit);
}

QList<ExecutionLog> DatabaseService::fetchLogSummaries(const QString& jobId, qint64 limit)
{
    // Capturing by reference is fine because the call is synchronous: the lambda has finished
    // before the arguments go out of scope.
    return m_pool.read([&](Connection& c) { return RunQueries::fetchSummaries(c, jobId, limit); });
}

std::optional<ExecutionLog> DatabaseService::fetchLog(const QString& id)
{
    return m_pool.read([&](Connection& c) { return RunQueries::fetchOne(c, id); });
}

std::optional<RunOutputTail> DatabaseService::fetchLogTail(const QString& id, qint64 maxBytes)
{
    return m_pool.read([&](Connection& c) { return RunQueries::fetchOutputTail(c, id, maxBytes); });
}

QList<ExecutionLog> DatabaseService::fetchLogsSince(Connection& connection, const QDateTime& since)
{
    return RunQueries::fetchSince(connection, since);
}

RunHistory DatabaseService::fetchLogsByJob(const QDateTime& since)
{
    return m_pool.read([&](Connection& c) { return RunQueries::fetchHistorySince(c, since); });
}

QHash<QString, ExecutionLog> DatabaseService::fetchLastFinishedLogsByJob(const QDateTime& since)
{
    const QList<ExecutionLog> logs =
        m_pool.read([&](Connection& c) { return RunQueries::fetchLastFinishedPerJob(c, since); });
    QHash<QString, ExecutionLog> byJob;
    for (const ExecutionLog& log : logs) {
        // Inserting replaces an earlier entry for the same key, so the hash relies on the query
        // giving one run per job; with two, the later in the list would win.
        byJob.insert(log.jobId, log);
    }
    return byJob;
}

qint64 DatabaseService::countLogsBefore(const QDateTime& cutoff)
{
    // Counting and deleting are separate transactions, so `deleteLogsBefore` may report another
    // number if runs change in between.
    return m_pool.read([&](Connection& c) { return RunQueries::countBefore(c, cutoff); });
}

qint64 DatabaseService::deleteLogsBefore(const QDateTime& cutoff)
{
    return m_pool.write([&](Connection& c) { return RunQueries::deleteBefore(c, cutoff); });
}

QList<ManagedService> DatabaseService::fetchServices()
{
    return m_pool.read(&ServiceQueries::fetchAll);
}

void DatabaseService::saveService(const ManagedService& service)
{
    // Runs before the write transaction starts, so an invalid service throws without occupying the
    // writer.
    service.validate();
    m_pool.write([&](Connection& c) { ServiceQueries::upsert(c, service); });
}

void DatabaseService::deleteService(const ManagedService& service)
{
    m_pool.write([&](Connection& c) { ServiceQueries::deleteById(c, service.id); });
}

} // namespace velmora

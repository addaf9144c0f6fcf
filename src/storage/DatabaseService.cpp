#include "storage/DatabaseService.h"

#include "storage/sql/DatabaseError.h"
#include "storage/DatabaseLocation.h"
#include "storage/DatabaseMigrations.h"
#include "storage/RecordMapping.h"

#include <QDir>

namespace velmora {

namespace {

QString summarySelect(const char* tail)
{
    return u"SELECT " + DatabaseService::summaryColumns() + QString::fromUtf8(tail);
}

} // namespace

const QString& DatabaseService::summaryColumns()
{
    static const QString columns = QStringLiteral("id,\n"
                                                  "jobId,\n"
                                                  "startedAt,\n"
                                                  "finishedAt,\n"
                                                  "exitCode,\n"
                                                  "NULL AS stdout,\n"
                                                  "NULL AS stderr,\n"
                                                  "trigger,\n"
                                                  "executionRuntime,\n"
                                                  "aiTotalCostUSD,\n"
                                                  "aiInputTokens,\n"
                                                  "aiOutputTokens,\n"
                                                  "aiCacheCreationInputTokens,\n"
                                                  "aiCacheReadInputTokens,\n"
                                                  "aiReasoningOutputTokens,\n"
                                                  "aiTotalTokens,\n"
                                                  "aiSessionId,\n"
                                                  "claudeTotalCostUSD,\n"
                                                  "claudeInputTokens,\n"
                                                  "claudeOutputTokens,\n"
                                                  "claudeCacheCreationInputTokens,\n"
                                                  "claudeCacheReadInputTokens,\n"
                                                  "claudeSessionId");
    return columns;
}

DatabaseService::DatabaseService(const QString& dbPath, Now now)
    : m_dbPath(dbPath)
    , m_now(now ? std::move(now) : Now(&QDateTime::currentDateTimeUtc))
    , m_pool(dbPath)
{
    databaseMigrator().migrate(m_pool);
}

DatabaseService::~DatabaseService() = default;

DatabaseService::Setup DatabaseService::open(Now now)
{
    const DatabaseFolder folder = prepareDatabaseFolder();
    if (!folder.error.isEmpty()) {
        return {nullptr, folder.error};
    }
    return openInFolder(folder.path, std::move(now));
}

DatabaseService::Setup DatabaseService::openInFolder(const QString& folder, Now now)
{
    try {
        return {std::unique_ptr<DatabaseService>(
                    new DatabaseService(QDir(folder).filePath(QStringLiteral("velmora.db")), std::move(now))),
                {}};
    } catch (const DatabaseError& error) {
        return {nullptr, error.message()};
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
    const Setup& setup = sharedSetup();
    if (!setup.service) {
        qFatal("%s", qPrintable(setupFailureMessage(setup.error)));
    }
    return *setup.service;
}

QList<CronJob> DatabaseService::fetchAllJobs(Connection& connection)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT * FROM jobs ORDER BY name"));
    return fetchAll<CronJob>(statement);
}

QList<CronJob> DatabaseService::fetchAllJobs()
{
    return m_pool.read([](Connection& c) { return fetchAllJobs(c); });
}

void DatabaseService::saveJob(const CronJob& job)
{
    CronJob copy = job;
    copy.updatedAt = m_now();
    m_pool.write([&](Connection& c) { upsertJob(c, copy); });
}

void DatabaseService::deleteJob(const CronJob& job)
{
    m_pool.write([&](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("DELETE FROM jobs WHERE id = ?"));
        statement.bind(1, job.id).step();
    });
}

void DatabaseService::saveLog(const ExecutionLog& log)
{
    m_pool.write([&](Connection& c) { upsertLog(c, log); });
}

QList<ExecutionLog> DatabaseService::fetchLogSummaries(Connection& connection, const QString& jobId, qint64 limit)
{
    static const QString sql = summarySelect("\nFROM execution_logs\nWHERE jobId = ?\nORDER BY startedAt DESC\nLIMIT ?");
    Statement statement = connection.prepare(sql);
    statement.bind(1, jobId).bind(2, limit);
    return fetchAll<ExecutionLog>(statement);
}

QList<ExecutionLog> DatabaseService::fetchLogSummaries(const QString& jobId, qint64 limit)
{
    return m_pool.read([&](Connection& c) { return fetchLogSummaries(c, jobId, limit); });
}

std::optional<ExecutionLog> DatabaseService::fetchLog(const QString& id)
{
    return m_pool.read([&](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("SELECT * FROM execution_logs WHERE id = ?"));
        statement.bind(1, id);
        return fetchOne<ExecutionLog>(statement);
    });
}

QList<ExecutionLog> DatabaseService::fetchLogsSince(Connection& connection, const QDateTime& since)
{
    static const QString sql = summarySelect("\nFROM execution_logs\nWHERE startedAt >= ?\nORDER BY startedAt ASC");
    Statement statement = connection.prepare(sql);
    statement.bind(1, since);
    return fetchAll<ExecutionLog>(statement);
}

QHash<QString, QList<ExecutionLog>> DatabaseService::fetchLogsByJob(const QDateTime& since)
{
    const QList<ExecutionLog> logs = m_pool.read([&](Connection& c) { return fetchLogsSince(c, since); });
    QHash<QString, QList<ExecutionLog>> byJob;
    for (const ExecutionLog& log : logs) {
        byJob[log.jobId].append(log);
    }
    return byJob;
}

QHash<QString, ExecutionLog> DatabaseService::fetchLastFinishedLogsByJob(const QDateTime& since)
{
    static const QString sql = summarySelect("\nFROM (\n"
                                             "    SELECT *, ROW_NUMBER() OVER (\n"
                                             "        PARTITION BY jobId ORDER BY startedAt DESC\n"
                                             "    ) AS rowNumber\n"
                                             "    FROM execution_logs\n"
                                             "    WHERE startedAt >= ? AND exitCode IS NOT NULL\n"
                                             ")\n"
                                             "WHERE rowNumber = 1");
    const QList<ExecutionLog> logs = m_pool.read([&](Connection& c) {
        Statement statement = c.prepare(sql);
        statement.bind(1, since);
        return fetchAll<ExecutionLog>(statement);
    });
    QHash<QString, ExecutionLog> byJob;
    for (const ExecutionLog& log : logs) {
        byJob.insert(log.jobId, log);
    }
    return byJob;
}

qint64 DatabaseService::countLogsBefore(const QDateTime& cutoff)
{
    return m_pool.read([&](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("SELECT COUNT(*) FROM execution_logs WHERE startedAt < ?"));
        statement.bind(1, cutoff).step();
        return statement.int64At(0);
    });
}

qint64 DatabaseService::deleteLogsBefore(const QDateTime& cutoff)
{
    return m_pool.write([&](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("DELETE FROM execution_logs WHERE startedAt < ?"));
        statement.bind(1, cutoff).step();
        return c.changes();
    });
}

QList<ManagedService> DatabaseService::fetchServices()
{
    return m_pool.read([](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("SELECT * FROM services ORDER BY name COLLATE NOCASE"));
        return fetchAll<ManagedService>(statement);
    });
}

void DatabaseService::saveService(const ManagedService& service)
{
    service.validate();
    m_pool.write([&](Connection& c) { upsertService(c, service); });
}

void DatabaseService::deleteService(const ManagedService& service)
{
    m_pool.write([&](Connection& c) {
        Statement statement = c.prepare(QStringLiteral("DELETE FROM services WHERE id = ?"));
        statement.bind(1, service.id).step();
    });
}

} // namespace velmora

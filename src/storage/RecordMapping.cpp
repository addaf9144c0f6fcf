/*
 * Moves CronJob, ExecutionLog and ManagedService records between memory and their tables. One
 * ordered name list per table serves both directions: upsertSql turns it into statement text, and
 * each Columns constructor picks names from it by index and resolves them against a row. To read,
 * build Columns first and pass it to decode together with the row. To write, an upsert function
 * prepares the statement, binds the fields by position and steps it once. The list order, the
 * constructor indexes and the bind numbers must therefore change together.
 */
#include "storage/RecordMapping.h"

#include "storage/sql/Connection.h"

#include <QStringList>

namespace velmora {

namespace {

// "INSERT INTO t (a, b, …) VALUES (?, ?, …) ON CONFLICT(id) DO UPDATE SET b = excluded.b, …"
QString upsertSql(const QString& table, const QStringList& columns)
{
    // Table and column names go into the text unquoted, so they must be plain SQL identifiers;
    // values travel only through the placeholders. The list needs at least one column besides id,
    // or nothing would follow SET.
    QStringList placeholders;
    QStringList assignments;
    for (const QString& column : columns) {
        placeholders.append(QStringLiteral("?"));
        // The conflict is on id, so the stored and the new id are already equal and need no
        // assignment. With id, name and port this leaves three placeholders but two assignments.
        if (column != u"id") {
            assignments.append(column + u" = excluded." + column);
        }
    }
    // SQLite accepts ON CONFLICT(id) only if id is the primary key or has a unique index of its
    // own. The prefix excluded names the row that the insert tried to add.
    return u"INSERT INTO " + table + u" (" + columns.join(u", ") + u") VALUES (" + placeholders.join(u", ")
        + u") ON CONFLICT(id) DO UPDATE SET " + assignments.join(u", ");
}

// The position of a name is a contract: the constructor below uses it counted from 0, and
// upsertJob binds it counted from 1. For example, schedule is index 2 there and parameter 3 here
// in the statement. Inserting a name in the middle shifts both for all that follow.
const QStringList& jobColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),          QStringLiteral("name"),      QStringLiteral("schedule"),
        QStringLiteral("command"),     QStringLiteral("isActive"),  QStringLiteral("jobType"),
        QStringLiteral("prompt"),      QStringLiteral("workingDirectory"), QStringLiteral("groupName"),
        QStringLiteral("tagsText"),    QStringLiteral("executionPermission"), QStringLiteral("createdAt"),
        QStringLiteral("updatedAt"),
    };
    return columns;
}

// Holds 23 names, read at indexes 0 to 22 and bound at 1 to 23. The names are those of the table,
// so index 5 is stdout although the member that holds it is called stdoutText.
const QStringList& logColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),
        QStringLiteral("jobId"),
        QStringLiteral("startedAt"),
        QStringLiteral("finishedAt"),
        QStringLiteral("exitCode"),
        QStringLiteral("stdout"),
        QStringLiteral("stderr"),
        QStringLiteral("trigger"),
        QStringLiteral("executionRuntime"),
        QStringLiteral("aiTotalCostUSD"),
        QStringLiteral("aiInputTokens"),
        QStringLiteral("aiOutputTokens"),
        QStringLiteral("aiCacheCreationInputTokens"),
        QStringLiteral("aiCacheReadInputTokens"),
        QStringLiteral("aiReasoningOutputTokens"),
        QStringLiteral("aiTotalTokens"),
        QStringLiteral("aiSessionId"),
        QStringLiteral("claudeTotalCostUSD"),
        QStringLiteral("claudeInputTokens"),
        QStringLiteral("claudeOutputTokens"),
        QStringLiteral("claudeCacheCreationInputTokens"),
        QStringLiteral("claudeCacheReadInputTokens"),
        QStringLiteral("claudeSessionId"),
    };
    return columns;
}

// Ten names, with port at index 4 and bound as parameter 5. The list is built on the first call
// and shared by reference afterwards.
const QStringList& serviceColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),        QStringLiteral("name"),      QStringLiteral("command"),
        QStringLiteral("workingDirectory"), QStringLiteral("port"), QStringLiteral("autoStart"),
        QStringLiteral("keepAlive"), QStringLiteral("importedPlistPath"), QStringLiteral("importedLabel"),
        QStringLiteral("createdAt"),
    };
    return columns;
}

// The index selects a name from the list, not a position in the result, so a query may return its
// columns in another order. It must be below the size of the list.
RowReader::Column at(const RowReader& row, const QStringList& columns, int index)
{
    return row.column(columns.at(index));
}

// Keeps an absent kind absent, so that it is stored as NULL and not as some text. The explicit
// optional type gives both branches of the conditional a common type.
std::optional<QString> toOptionalText(const std::optional<AIRuntimeKind>& kind)
{
    return kind ? std::optional<QString>(toString(*kind)) : std::nullopt;
}

} // namespace

// Resolves the names before any field is read, which lets one Columns object serve many rows of
// the same result.
RowMapping<CronJob>::Columns::Columns(const RowReader& row)
    : id(at(row, jobColumns(), 0))
    , name(at(row, jobColumns(), 1))
    , schedule(at(row, jobColumns(), 2))
    , command(at(row, jobColumns(), 3))
    , isActive(at(row, jobColumns(), 4))
    , jobType(at(row, jobColumns(), 5))
    , prompt(at(row, jobColumns(), 6))
    , workingDirectory(at(row, jobColumns(), 7))
    , groupName(at(row, jobColumns(), 8))
    , tagsText(at(row, jobColumns(), 9))
    , executionPermission(at(row, jobColumns(), 10))
    , createdAt(at(row, jobColumns(), 11))
    , updatedAt(at(row, jobColumns(), 12))
{
}

// The reader chosen for each field decides whether NULL is acceptable: the optional calls return
// an empty value, the plain ones are for columns that must hold something.
CronJob RowMapping<CronJob>::decode(const RowReader& row, const Columns& c)
{
    CronJob job;
    job.id = row.text(c.id);
    job.name = row.text(c.name);
    job.schedule = row.text(c.schedule);
    job.command = row.text(c.command);
    job.isActive = row.boolean(c.isActive);
    // The stored text is turned back into a case by the given function, the counterpart of the
    // toString call in upsertJob. A text it does not know fails the read.
    job.jobType = row.enumeration(c.jobType, &jobTypeFromString);
    job.prompt = row.optionalText(c.prompt);
    job.workingDirectory = row.optionalText(c.workingDirectory);
    job.groupName = row.optionalText(c.groupName);
    job.tagsText = row.optionalText(c.tagsText);
    job.executionPermission = row.enumeration(c.executionPermission, &executionPermissionFromString);
    job.createdAt = row.date(c.createdAt);
    job.updatedAt = row.date(c.updatedAt);
    return job;
}

// The ai and claude columns are resolved separately, although many of their names differ only in
// the prefix. Swapping two such indexes would still compile and quietly exchange values of the
// same type.
RowMapping<ExecutionLog>::Columns::Columns(const RowReader& row)
    : id(at(row, logColumns(), 0))
    , jobId(at(row, logColumns(), 1))
    , startedAt(at(row, logColumns(), 2))
    , finishedAt(at(row, logColumns(), 3))
    , exitCode(at(row, logColumns(), 4))
    , stdoutText(at(row, logColumns(), 5))
    , stderrText(at(row, logColumns(), 6))
    , trigger(at(row, logColumns(), 7))
    , executionRuntime(at(row, logColumns(), 8))
    , aiTotalCostUSD(at(row, logColumns(), 9))
    , aiInputTokens(at(row, logColumns(), 10))
    , aiOutputTokens(at(row, logColumns(), 11))
    , aiCacheCreationInputTokens(at(row, logColumns(), 12))
    , aiCacheReadInputTokens(at(row, logColumns(), 13))
    , aiReasoningOutputTokens(at(row, logColumns(), 14))
    , aiTotalTokens(at(row, logColumns(), 15))
    , aiSessionId(at(row, logColumns(), 16))
    , claudeTotalCostUSD(at(row, logColumns(), 17))
    , claudeInputTokens(at(row, logColumns(), 18))
    , claudeOutputTokens(at(row, logColumns(), 19))
    , claudeCacheCreationInputTokens(at(row, logColumns(), 20))
    , claudeCacheReadInputTokens(at(row, logColumns(), 21))
    , claudeSessionId(at(row, logColumns(), 22))
{
}

// Copies what is stored without merging: an empty ai field is not filled from its claude
// counterpart, nor the other way round.
ExecutionLog RowMapping<ExecutionLog>::decode(const RowReader& row, const Columns& c)
{
    ExecutionLog log;
    log.id = row.text(c.id);
    log.jobId = row.text(c.jobId);
    log.startedAt = row.date(c.startedAt);
    // The finish time and the exit code may both be missing, as in a run saved before it finished.
    log.finishedAt = row.optionalDate(c.finishedAt);
    log.exitCode = row.optionalInt64(c.exitCode);
    log.stdout = row.optionalText(c.stdoutText);
    log.stderr = row.optionalText(c.stderrText);
    log.trigger = row.enumeration(c.trigger, &executionTriggerFromString);
    // Here NULL means no runtime was recorded and gives an empty optional, unlike the trigger
    // above, which must be present.
    log.executionRuntime = row.optionalEnumeration(c.executionRuntime, &aiRuntimeKindFromString);
    log.aiTotalCostUSD = row.optionalReal(c.aiTotalCostUSD);
    log.aiInputTokens = row.optionalInt64(c.aiInputTokens);
    log.aiOutputTokens = row.optionalInt64(c.aiOutputTokens);
    log.aiCacheCreationInputTokens = row.optionalInt64(c.aiCacheCreationInputTokens);
    log.aiCacheReadInputTokens = row.optionalInt64(c.aiCacheReadInputTokens);
    log.aiReasoningOutputTokens = row.optionalInt64(c.aiReasoningOutputTokens);
    log.aiTotalTokens = row.optionalInt64(c.aiTotalTokens);
    log.aiSessionId = row.optionalText(c.aiSessionId);
    log.claudeTotalCostUSD = row.optionalReal(c.claudeTotalCostUSD);
    log.claudeInputTokens = row.optionalInt64(c.claudeInputTokens);
    log.claudeOutputTokens = row.optionalInt64(c.claudeOutputTokens);
    log.claudeCacheCreationInputTokens = row.optionalInt64(c.claudeCacheCreationInputTokens);
    log.claudeCacheReadInputTokens = row.optionalInt64(c.claudeCacheReadInputTokens);
    log.claudeSessionId = row.optionalText(c.claudeSessionId);
    return log;
}

RowMapping<ManagedService>::Columns::Columns(const RowReader& row)
    : id(at(row, serviceColumns(), 0))
    , name(at(row, serviceColumns(), 1))
    , command(at(row, serviceColumns(), 2))
    , workingDirectory(at(row, serviceColumns(), 3))
    , port(at(row, serviceColumns(), 4))
    , autoStart(at(row, serviceColumns(), 5))
    , keepAlive(at(row, serviceColumns(), 6))
    , importedPlistPath(at(row, serviceColumns(), 7))
    , importedLabel(at(row, serviceColumns(), 8))
    , createdAt(at(row, serviceColumns(), 9))
{
}

// Both imported fields are optional, so a service without them decodes normally.
ManagedService RowMapping<ManagedService>::decode(const RowReader& row, const Columns& c)
{
    ManagedService service;
    service.id = row.text(c.id);
    service.name = row.text(c.name);
    service.command = row.text(c.command);
    // Required here, whereas the job field of the same name may be NULL.
    service.workingDirectory = row.text(c.workingDirectory);
    // The port is taken as a 64-bit number and not checked against the range of valid ports.
    service.port = row.optionalInt64(c.port);
    service.autoStart = row.boolean(c.autoStart);
    service.keepAlive = row.boolean(c.keepAlive);
    service.importedPlistPath = row.optionalText(c.importedPlistPath);
    service.importedLabel = row.optionalText(c.importedLabel);
    service.createdAt = row.date(c.createdAt);
    return service;
}

// On conflict createdAt is overwritten like the other columns, so a caller updating a job must
// carry over its original creation time.
void upsertJob(Connection& connection, const CronJob& job)
{
    // The text depends only on constants, so it is built once; the statement itself is prepared
    // anew on each call.
    static const QString sql = upsertSql(QStringLiteral("jobs"), jobColumns());
    Statement statement = connection.prepare(sql);
    // Parameters count from 1 while the lists count from 0, so name, at index 1, is bound as 2.
    // Enumerations are bound as text to match what decode expects.
    statement.bind(1, job.id)
        .bind(2, job.name)
        .bind(3, job.schedule)
        .bind(4, job.command)
        .bind(5, job.isActive)
        .bind(6, toString(job.jobType))
        .bind(7, job.prompt)
        .bind(8, job.workingDirectory)
        .bind(9, job.groupName)
        .bind(10, job.tagsText)
        .bind(11, toString(job.executionPermission))
        .bind(12, job.createdAt)
        .bind(13, job.updatedAt);
    statement.step();
}

// Empty optionals overwrite stored values with NULL. Saving a log that was loaded without its
// stdout and stderr would erase the output already in the row, so pass a complete record.
void upsertLog(Connection& connection, const ExecutionLog& log)
{
    static const QString sql = upsertSql(QStringLiteral("execution_logs"), logColumns());
    Statement statement = connection.prepare(sql);
    statement.bind(1, log.id)
        .bind(2, log.jobId)
        .bind(3, log.startedAt)
        .bind(4, log.finishedAt)
        .bind(5, log.exitCode)
        .bind(6, log.stdout)
        .bind(7, log.stderr)
        .bind(8, toString(log.trigger))
        .bind(9, toOptionalText(log.executionRuntime))
        .bind(10, log.aiTotalCostUSD)
        .bind(11, log.aiInputTokens)
        .bind(12, log.aiOutputTokens)
        .bind(13, log.aiCacheCreationInputTokens)
        .bind(14, log.aiCacheReadInputTokens)
        .bind(15, log.aiReasoningOutputTokens)
        .bind(16, log.aiTotalTokens)
        .bind(17, log.aiSessionId)
        .bind(18, log.claudeTotalCostUSD)
        .bind(19, log.claudeInputTokens)
        .bind(20, log.claudeOutputTokens)
        .bind(21, log.claudeCacheCreationInputTokens)
        .bind(22, log.claudeCacheReadInputTokens)
        .bind(23, log.claudeSessionId);
    // Nothing is written until this step. The statement returns no rows, so one step completes it.
    statement.step();
}

// Works like the two functions above; an empty port or imported field clears the stored one.
void upsertService(Connection& connection, const ManagedService& service)
{
    static const QString sql = upsertSql(QStringLiteral("services"), serviceColumns());
    Statement statement = connection.prepare(sql);
    statement.bind(1, service.id)
        .bind(2, service.name)
        .bind(3, service.command)
        .bind(4, service.workingDirectory)
        .bind(5, service.port)
        .bind(6, service.autoStart)
        .bind(7, service.keepAlive)
        .bind(8, service.importedPlistPath)
        .bind(9, service.importedLabel)
        .bind(10, service.createdAt);
    statement.step();
}

} // namespace velmora

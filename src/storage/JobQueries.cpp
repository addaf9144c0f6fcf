/*
 * Maps CronJob to the "jobs" table through one shared column description, from which `RecordTable`
 * handles reading, inserting and updating. Only the ordered read and the delete spell out their
 * SQL. No transaction is started here; that is up to the caller holding the connection.
 */
#include "storage/JobQueries.h"

#include "storage/RecordTable.h"

namespace velmora {

const RecordTable<CronJob>& JobQueries::table()
{
    // Built once on first use. The names must match the columns the migrations create, and a new
    // column needs an entry here too. The list order differs from the table's: createdAt is
    // twelfth here but sixth in the table, because ALTER TABLE appends columns.
    static const RecordTable<CronJob> jobs(
        QStringLiteral("jobs"),
        {
            column("id", &CronJob::id),
            column("name", &CronJob::name),
            column("schedule", &CronJob::schedule),
            column("command", &CronJob::command),
            column("isActive", &CronJob::isActive),
            enumColumn("jobType", &CronJob::jobType, &toString, &jobTypeFromString),
            column("prompt", &CronJob::prompt),
            column("workingDirectory", &CronJob::workingDirectory),
            column("groupName", &CronJob::groupName),
            column("tagsText", &CronJob::tagsText),
            enumColumn("executionPermission", &CronJob::executionPermission, &toString,
                       &executionPermissionFromString),
            column("createdAt", &CronJob::createdAt),
            column("updatedAt", &CronJob::updatedAt),
        });
    return jobs;
}

QList<CronJob> JobQueries::fetchAll(Connection& connection)
{
    // Jobs with equal names come in no defined order, as there is no second sort key.
    Statement statement = connection.prepare(QStringLiteral("SELECT * FROM jobs ORDER BY name"));
    return table().fetchAll(statement);
}

void JobQueries::upsert(Connection& connection, const CronJob& job)
{
    table().upsert(connection, job);
}

void JobQueries::insert(Connection& connection, const CronJob& job)
{
    table().insert(connection, job);
}

bool JobQueries::update(Connection& connection, const CronJob& job)
{
    return table().update(connection, job);
}

void JobQueries::deleteById(Connection& connection, const QString& id)
{
    Statement statement = connection.prepare(QStringLiteral("DELETE FROM jobs WHERE id = ?"));
    statement.bind(1, id).step();
}

} // namespace velmora

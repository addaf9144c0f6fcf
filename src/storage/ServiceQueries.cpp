/*
 * Keeps the column mapping of the services table and runs its reads and writes. The mapping is
 * built once and shared: the full read and the upsert go through it, while the delete needs only
 * the id and uses SQL of its own. The connection comes from the caller, so transactions are the
 * caller's too.
 */
#include "storage/ServiceQueries.h"

#include "storage/RecordTable.h"

namespace velmora {

const RecordTable<ManagedService>& ServiceQueries::table()
{
    using Service = ManagedService;
    // A function-local static is built on the first call, even when several threads arrive
    // together, and the returned reference stays good until exit.
    static const RecordTable<ManagedService> services(QStringLiteral("services"),
                                                      {
                                                          column("id", &Service::id),
                                                          column("name", &Service::name),
                                                          column("command", &Service::command),
                                                          column("workingDirectory", &Service::workingDirectory),
                                                          column("port", &Service::port),
                                                          column("autoStart", &Service::autoStart),
                                                          column("keepAlive", &Service::keepAlive),
                                                          column("importedPlistPath", &Service::importedPlistPath),
                                                          column("importedLabel", &Service::importedLabel),
                                                          column("createdAt", &Service::createdAt),
                                                      });
    return services;
}

QList<ManagedService> ServiceQueries::fetchAll(Connection& connection)
{
    // NOCASE treats "Api" and "api" as equal, so SQLite may return such a pair in either order.
    Statement statement = connection.prepare(QStringLiteral("SELECT * FROM services ORDER BY name COLLATE NOCASE"));
    return table().fetchAll(statement);
}

void ServiceQueries::upsert(Connection& connection, const ManagedService& service)
{
    table().upsert(connection, service);
}

void ServiceQueries::deleteById(Connection& connection, const QString& id)
{
    Statement statement = connection.prepare(QStringLiteral("DELETE FROM services WHERE id = ?"));
    // SQLite counts parameters from 1; the single step runs the whole delete.
    statement.bind(1, id).step();
}

} // namespace velmora

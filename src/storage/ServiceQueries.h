#pragma once

#include "core/launchd/ManagedService.h"

#include <QList>
#include <QString>

namespace velmora {

class Connection;
template <typename Record>
class RecordTable;

/** Table "services": its columns and every statement on it, on a connection the caller holds. */
class ServiceQueries
{
public:
    ServiceQueries() = delete;

    static const RecordTable<ManagedService>& table();

    /** All services ordered by name, ignoring ASCII case. */
    static QList<ManagedService> fetchAll(Connection& connection);
    /** Updates the row with the service's id, or inserts it; no validation here. */
    static void upsert(Connection& connection, const ManagedService& service);
    /** Deletes the row with this id; a missing row is no error. */
    static void deleteById(Connection& connection, const QString& id);
};

} // namespace velmora

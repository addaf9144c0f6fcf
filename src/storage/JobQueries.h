#pragma once

#include "core/model/CronJob.h"

#include <QList>
#include <QString>

namespace velmora {

class Connection;
template <typename Record>
class RecordTable;

/**
 * Table "jobs": its columns and every statement on it, on a connection the caller holds (DatabaseService wraps
 * them in the pool's transactions; change observations run them on the writer).
 */
class JobQueries
{
public:
    JobQueries() = delete;

    static const RecordTable<CronJob>& table();

    /** All jobs ordered by name, byte order (upper-case ASCII first). */
    static QList<CronJob> fetchAll(Connection& connection);
    /** Updates the row with the job's id, or inserts it. */
    static void upsert(Connection& connection, const CronJob& job);
    /** Inserts a new row; an id already taken fails. */
    static void insert(Connection& connection, const CronJob& job);
    /** Updates the row with the job's id; false, and nothing written, when there is no such row. */
    static bool update(Connection& connection, const CronJob& job);
    /** Deletes the row with this id (its runs go by the cascade); a missing row is no error. */
    static void deleteById(Connection& connection, const QString& id);
};

} // namespace velmora

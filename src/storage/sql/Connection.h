#pragma once

#include "storage/sql/Statement.h"

#include <QString>

struct sqlite3;

namespace velmora {

/**
 * One open SQLite connection, closed when the object goes. It is used by one thread at a time; the pool
 * decides which. Every failure throws DatabaseError with SQLite's result code and message.
 */
class Connection
{
public:
    enum class Mode
    {
        ReadOnly,
        ReadWrite,
        ReadWriteCreate,
    };

    /** Opens `path`; throws when SQLite refuses it. */
    static Connection open(const QString& path, Mode mode, int busyTimeoutMs);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    /** Runs one or more statements that return no rows of interest. */
    void execute(const QString& sql);
    Statement prepare(const QString& sql);

    sqlite3* handle() const { return m_db; }
    /** Rows changed by the last INSERT, UPDATE or DELETE. */
    qint64 changes() const;
    /** True inside an explicit transaction. */
    bool inTransaction() const;

    /** Throws the connection's current error for the failed result code `rc`. */
    [[noreturn]] void throwError(int rc) const;

private:
    explicit Connection(sqlite3* db);
    void close() noexcept;

    sqlite3* m_db = nullptr;
};

} // namespace velmora

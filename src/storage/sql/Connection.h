#pragma once

#include "storage/sql/Statement.h"

#include <QByteArray>
#include <QString>

#include <memory>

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

    class CachedStatement;
    /**
     * A statement prepared once per connection and kept for the next call with the same text (one
     * statement). It comes reset with no bindings and is reset and cleared again when the lease goes, so
     * no bound copy and no read lock outlives its use. SQLite prepares it afresh by itself when the schema
     * changed. A text already leased (a nested use) gets a statement of its own.
     */
    CachedStatement cached(const QByteArray& sql);
    /** Runs one statement kept as by cached(), stepping through any rows. */
    void executeCached(const QByteArray& sql);

    sqlite3* handle() const { return m_db; }
    /** Rows changed by the last INSERT, UPDATE or DELETE. */
    qint64 changes() const;
    /** Gives back the page cache this connection is not using right now. */
    void releaseCache();
    /** True inside an explicit transaction. */
    bool inTransaction() const;

    /** Throws the connection's current error for the failed result code `rc`. */
    [[noreturn]] void throwError(int rc) const;

private:
    struct StatementCache;

    explicit Connection(sqlite3* db);
    void close() noexcept;

    sqlite3* m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
};

/** The lease of a cached statement; see Connection::cached. */
class Connection::CachedStatement
{
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() const { return *m_statement; }
    Statement* operator->() const { return m_statement; }

private:
    friend class Connection;
    CachedStatement(Statement* statement, bool* leased, std::unique_ptr<Statement> own);

    Statement* m_statement;
    bool* m_leased;
    std::unique_ptr<Statement> m_own;
};

} // namespace velmora

/*
 * Opens SQLite files and runs SQL on them, turning failed opens, prepares and executes into
 * DatabaseError. SQL runs as a script through execute(), as a single statement from prepare(), or
 * through a lease on a statement kept in a per-connection cache. A lease points into that cache,
 * so it has to end before its connection closes. Closing drops the cached statements before the
 * handle.
 */
#include "storage/sql/Connection.h"

#include "storage/sql/DatabaseError.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <unordered_map>

namespace velmora {

struct Connection::StatementCache
{
    // Leases hold plain pointers to both members, so an entry must keep its address while leased.
    // Moving the connection moves only the cache pointer and leaves the entries in place.
    struct Entry
    {
        Statement statement;
        bool leased = false;
    };
    std::unordered_map<QByteArray, std::unique_ptr<Entry>> entries;
};

namespace {

// Compiles just the first statement: the tail pointer is null, so later text is ignored. Blank
// text prepares without error but yields no statement, hence the second check. The mask reduces an
// extended code to its primary one, for example 517 (busy snapshot) to 5 (SQLITE_BUSY).
sqlite3_stmt* prepareOne(sqlite3* db, const QByteArray& text, unsigned flags)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()), flags, &raw, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (!raw) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("No statement in SQL text"));
    }
    return raw;
}

/**
 * SQLite opens whatever is at the path and its neighbours: a FIFO there (or a device) would block the open or
 * the first read for ever. Such a file is refused before SQLite sees it; folders are left to SQLite's own error.
 */
void refuseSpecialFiles(const QByteArray& name)
{
    // These two names open a temporary or in-memory database, so there is no path to check.
    if (name.isEmpty() || name == ":memory:") {
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray path = name + suffix;
        struct stat st{};
        // stat() follows symbolic links, so a link to a FIFO is refused as well. A missing file
        // makes stat() fail and passes, which lets ReadWriteCreate make a new database.
        if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            throw DatabaseError(SQLITE_CANTOPEN, QFile::decodeName(path) + QStringLiteral(" is not a regular file"));
        }
    }
}

} // namespace

Connection Connection::open(const QString& path, Mode mode, int busyTimeoutMs)
{
    // NOMUTEX drops SQLite's lock on the connection, so callers must keep it to one thread at a
    // time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    refuseSpecialFiles(name);
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle exists even on failure (except out of memory) and carries the message.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // Comes after the message is copied, because that text belongs to the handle. A null
        // handle is accepted.
        sqlite3_close_v2(db);
        throw DatabaseError(rc, message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return Connection(db);
}

Connection::Connection(sqlite3* db)
    : m_db(db)
{
}

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_cache(std::move(other.m_cache))
{
}

// Closes the connection held so far before taking over the other one; without the self check, that
// close would destroy the very handle to be kept.
Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_cache = std::move(other.m_cache);
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

// May run again on a closed or moved-from object, where both members are null. With close_v2, a
// statement from prepare() that is still alive delays the real close until it is finalized.
void Connection::close() noexcept
{
    m_cache.reset(); // statements first: a connection closes cleanly only once they are finalized
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Prepares each statement only after the one before it has run, so "CREATE TABLE t(a); INSERT INTO
// t VALUES(1)" works. When one fails, the earlier ones stay in effect unless a surrounding
// transaction is rolled back.
void Connection::execute(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* const end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &raw, &next);
        if (rc != SQLITE_OK) {
            throwError(rc);
        }
        // Moves on before the null check, or a trailing comment would loop for ever.
        tail = next;
        if (!raw) {
            continue; // blank text or a comment
        }
        Statement statement(raw);
        while (statement.step()) {
        }
    }
}

Statement Connection::prepare(const QString& sql)
{
    return Statement(prepareOne(m_db, sql.toUtf8(), 0));
}

Connection::CachedStatement Connection::cached(const QByteArray& sql)
{
    if (!m_cache) {
        m_cache = std::make_unique<StatementCache>();
    }
    auto found = m_cache->entries.find(sql);
    if (found == m_cache->entries.end()) {
        // Prepared before it is stored, so SQL that fails to compile leaves no entry behind. The
        // persistent flag tells SQLite that the statement will be kept for long.
        auto entry = std::make_unique<StatementCache::Entry>(
            StatementCache::Entry{Statement(prepareOne(m_db, sql, SQLITE_PREPARE_PERSISTENT)), false});
        found = m_cache->entries.emplace(sql, std::move(entry)).first;
    }
    StatementCache::Entry& entry = *found->second;
    if (entry.leased) {
        // The null flag pointer marks a private statement: its lease finalizes it and leaves the
        // shared entry alone.
        return CachedStatement(nullptr, nullptr, std::make_unique<Statement>(prepareOne(m_db, sql, 0)));
    }
    entry.leased = true;
    return CachedStatement(&entry.statement, &entry.leased, nullptr);
}

void Connection::executeCached(const QByteArray& sql)
{
    const CachedStatement statement = cached(sql);
    while (statement->step()) {
    }
}

// Relies on the member order: m_statement reads the address from `own` before m_own takes it over.
Connection::CachedStatement::CachedStatement(Statement* statement, bool* leased, std::unique_ptr<Statement> own)
    : m_statement(own ? own.get() : statement)
    , m_leased(leased)
    , m_own(std::move(own))
{
}

// Clearing the other's flag pointer keeps its destructor from ending the lease a second time.
Connection::CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_leased(std::exchange(other.m_leased, nullptr))
    , m_own(std::move(other.m_own))
{
}

Connection::CachedStatement::~CachedStatement()
{
    if (m_leased) {
        // Releases the bound copies (a run's output can be megabytes) and any lock a half-read query holds.
        m_statement->reset();
        // SQLite's reset keeps bound values, so they are cleared separately.
        m_statement->clearBindings();
        *m_leased = false;
    }
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

void Connection::releaseCache()
{
    sqlite3_db_release_memory(m_db);
}

// Autocommit is off between BEGIN and its end. It also comes back on when SQLite itself rolls back
// after an error, so this tells whether a ROLLBACK is still possible.
bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

// The message is that of the latest failed call, so call this before using the connection again.
void Connection::throwError(int rc) const
{
    throw DatabaseError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

} // namespace velmora

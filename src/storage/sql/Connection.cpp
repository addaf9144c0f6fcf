#include "storage/sql/Connection.h"

#include "storage/sql/DatabaseError.h"

#include <QFile>

#include <sqlite3.h>

namespace velmora {

Connection Connection::open(const QString& path, Mode mode, int busyTimeoutMs)
{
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
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle exists even on failure (except out of memory) and carries the message.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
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
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close() noexcept
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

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
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        throwError(rc);
    }
    if (!raw) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("No statement in SQL text"));
    }
    return Statement(raw);
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void Connection::throwError(int rc) const
{
    throw DatabaseError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

} // namespace velmora

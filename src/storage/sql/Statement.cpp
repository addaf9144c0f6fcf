/*
 * Owns one SQLite prepared statement and wraps the cycle of binding values, stepping through rows,
 * reading the current row and resetting for another run. Failed binds and steps become
 * DatabaseError, with the message taken from the statement's connection. Reads by name find the
 * position in a hash filled on first use, then go through the reads by position. After a step that
 * gave a row, reset() has to come before new binds, because SQLite refuses them on a running
 * statement.
 */
#include "storage/sql/Statement.h"

#include "storage/sql/DatabaseError.h"
#include "storage/sql/ValueFormat.h"

#include <sqlite3.h>

namespace velmora {

Statement::Statement(sqlite3_stmt* statement)
    : m_statement(statement)
{
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_columns(std::move(other.m_columns))
    , m_columnsLoaded(std::exchange(other.m_columnsLoaded, false))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // A self-move must not finalize the statement it keeps; otherwise the old handle is released
    // first, or it would leak.
    if (this != &other) {
        finalize();
        m_statement = std::exchange(other.m_statement, nullptr);
        m_columns = std::move(other.m_columns);
        m_columnsLoaded = std::exchange(other.m_columnsLoaded, false);
    }
    return *this;
}

Statement::~Statement()
{
    finalize();
}

// Nulling the handle makes a repeated call, or one on a moved-from statement, do nothing.
void Statement::finalize() noexcept
{
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

// Must run right after the failing call, as the message is that of the connection's latest error.
// The mask reduces an extended result code to its primary one: 2067 (unique constraint) & 0xff =
// 19 (constraint).
void Statement::throwError(int rc) const
{
    throw DatabaseError(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
}

Statement& Statement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when this method returns.
    const int rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        throwError(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK) {
        throwError(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    const int rc = sqlite3_bind_double(m_statement, index, value);
    if (rc != SQLITE_OK) {
        throwError(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, const QDateTime& value)
{
    return bind(index, formatDate(value));
}

Statement& Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK) {
        throwError(rc);
    }
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The failed step must not poison the next use of the statement.
    const DatabaseError error(rc & 0xff, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    // The error already holds its own copy of the message, which a later call on the connection
    // may replace.
    sqlite3_reset(m_statement);
    throw error;
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(m_statement);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

int Statement::columnIndex(const QString& name) const
{
    if (!m_columnsLoaded) {
        const int count = columnCount();
        m_columns.reserve(count);
        // Inserting from the back lets the first of equally named columns win, as in SQLite.
        for (int i = count - 1; i >= 0; --i) {
            // With columns id, name, id, position 2 goes in first and 0 then overwrites it, so
            // "id" gives 0. Lookup is case-sensitive.
            m_columns.insert(columnName(i), i);
        }
        m_columnsLoaded = true;
    }
    return m_columns.value(name, -1);
}

std::optional<QString> Statement::text(const QString& name) const
{
    const int column = columnIndex(name);
    // NULL is checked before the read, because the type SQLite reports is undefined once a read
    // has converted the value.
    if (column < 0 || isNull(column)) {
        return std::nullopt;
    }
    return textAt(column);
}

std::optional<qint64> Statement::int64(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0 || isNull(column)) {
        return std::nullopt;
    }
    return int64At(column);
}

std::optional<double> Statement::real(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0 || isNull(column)) {
        return std::nullopt;
    }
    return realAt(column);
}

bool Statement::isNull(const QString& name) const
{
    const int column = columnIndex(name);
    return column < 0 || isNull(column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int Statement::columnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

QString Statement::textAt(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The size is asked after the text, whose conversion to UTF-8 determines it.
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(data, size);
}

qint64 Statement::int64At(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::realAt(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

} // namespace velmora

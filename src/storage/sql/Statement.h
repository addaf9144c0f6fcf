#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

struct sqlite3_stmt;

namespace velmora {

/**
 * One prepared statement with positional binds (from 1) and reading of the current row by column
 * name. Reads are lenient about the stored type only where SQLite's own conversion is lossless; the
 * strict record decoding lives in RowReader.
 */
class Statement
{
public:
    explicit Statement(sqlite3_stmt* statement);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const QString& value);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, qint64{value}); }
    Statement& bind(int index, double value);
    /** Booleans are stored as 1 and 0. */
    Statement& bind(int index, bool value) { return bind(index, qint64{value ? 1 : 0}); }
    /** Dates are bound in the stored UTC text form, so SQL compares them as text. */
    Statement& bind(int index, const QDateTime& value);
    Statement& bind(int index, const char* value) = delete; // would silently bind a bool
    Statement& bindNull(int index);

    template <typename T>
    Statement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }

    /** Steps once; true while a row is available, false when done. Throws on failure. */
    bool step();
    /** Makes the statement ready to run again; bindings stay. */
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    /** Position of the named result column, or -1. */
    int columnIndex(const QString& name) const;
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    /** Reading by name: absent when the column is missing or NULL. */
    std::optional<QString> text(const QString& name) const;
    std::optional<qint64> int64(const QString& name) const;
    std::optional<double> real(const QString& name) const;
    bool isNull(const QString& name) const;

    /** Reading by position, for decoders that resolved their columns once. */
    bool isNull(int column) const;
    int columnType(int column) const;
    QString textAt(int column) const;
    qint64 int64At(int column) const;
    double realAt(int column) const;

    sqlite3_stmt* handle() const { return m_statement; }

private:
    [[noreturn]] void throwError(int rc) const;
    void finalize() noexcept;

    sqlite3_stmt* m_statement = nullptr;
    mutable QHash<QString, int> m_columns;
    mutable bool m_columnsLoaded = false;
};

} // namespace velmora

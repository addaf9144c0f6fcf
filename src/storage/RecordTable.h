#pragma once

#include "storage/sql/Connection.h"
#include "storage/sql/RowReader.h"
#include "storage/sql/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

/**
 * One stored column of a record: its name, how the record's field is bound into a statement and how it is
 * read back from a row. Made with `column` or `enumColumn` below, which pick the codec from the field's type.
 */
template <typename Record>
struct RecordColumn
{
    QString name;
    std::function<void(Statement&, int, const Record&)> bind;
    std::function<void(const RowReader&, const RowReader::Column&, Record&)> decode;
    /** Summary reads select NULL in its place, so lists of records never load it. */
    bool leftOutOfSummaries = false;
};

namespace detail {

/** How a field of type T is read; writing goes through Statement::bind's overloads. */
template <typename T>
struct FieldCodec;

template <>
struct FieldCodec<QString>
{
    static QString read(const RowReader& row, const RowReader::Column& c) { return row.text(c); }
};
template <>
struct FieldCodec<std::optional<QString>>
{
    static std::optional<QString> read(const RowReader& row, const RowReader::Column& c) { return row.optionalText(c); }
};
template <>
struct FieldCodec<bool>
{
    static bool read(const RowReader& row, const RowReader::Column& c) { return row.boolean(c); }
};
template <>
struct FieldCodec<std::optional<qint64>>
{
    static std::optional<qint64> read(const RowReader& row, const RowReader::Column& c) { return row.optionalInt64(c); }
};
template <>
struct FieldCodec<std::optional<double>>
{
    static std::optional<double> read(const RowReader& row, const RowReader::Column& c) { return row.optionalReal(c); }
};
template <>
struct FieldCodec<QDateTime>
{
    static QDateTime read(const RowReader& row, const RowReader::Column& c) { return row.date(c); }
};
template <>
struct FieldCodec<std::optional<QDateTime>>
{
    static std::optional<QDateTime> read(const RowReader& row, const RowReader::Column& c)
    {
        return row.optionalDate(c);
    }
};

/** "INSERT INTO t (a, b, …) VALUES (?, ?, …) ON CONFLICT(id) DO UPDATE SET b = excluded.b, …" */
QString upsertStatement(const QString& table, const QStringList& columns);
/** "INSERT INTO t (a, b, …) VALUES (?, ?, …)" */
QString insertStatement(const QString& table, const QStringList& columns);
/**
 * "UPDATE t SET b = ?2, … WHERE id = ?1": numbered parameters, so the columns bind at the same positions
 * as in the insert.
 */
QString updateStatement(const QString& table, const QStringList& columns);

} // namespace detail

/** A column whose field type has a codec of its own (texts, booleans, numbers, dates, and their optionals). */
template <typename Record, typename T>
RecordColumn<Record> column(const char* name, T Record::*field)
{
    return {QString::fromLatin1(name), [field](Statement& s, int index, const Record& r) { s.bind(index, r.*field); },
            [field](const RowReader& row, const RowReader::Column& c, Record& r) {
                r.*field = detail::FieldCodec<T>::read(row, c);
            }};
}

/** An enumeration stored as its case name; an unknown stored text fails the read. */
template <typename Record, typename Enum>
RecordColumn<Record> enumColumn(const char* name, Enum Record::*field, QString (*encode)(Enum),
                                std::optional<Enum> (*decode)(const QString&))
{
    return {QString::fromLatin1(name),
            [field, encode](Statement& s, int index, const Record& r) { s.bind(index, encode(r.*field)); },
            [field, decode](const RowReader& row, const RowReader::Column& c, Record& r) {
                r.*field = row.enumeration(c, decode);
            }};
}

/** An optional enumeration: NULL when absent. */
template <typename Record, typename Enum>
RecordColumn<Record> enumColumn(const char* name, std::optional<Enum> Record::*field, QString (*encode)(Enum),
                                std::optional<Enum> (*decode)(const QString&))
{
    return {QString::fromLatin1(name),
            [field, encode](Statement& s, int index, const Record& r) {
                const std::optional<Enum>& value = r.*field;
                s.bind(index, value ? std::optional<QString>(encode(*value)) : std::nullopt);
            },
            [field, decode](const RowReader& row, const RowReader::Column& c, Record& r) {
                r.*field = row.optionalEnumeration(c, decode);
            }};
}

/** Marks a column that summary reads leave out. */
template <typename Record>
RecordColumn<Record> leftOutOfSummaries(RecordColumn<Record> column)
{
    column.leftOutOfSummaries = true;
    return column;
}

/**
 * A table and the columns of its record, in the record's field order: the one place a column is named.
 * The column lists, the upsert and the decoding of rows are all made from it. Decoding is by column name
 * and strict (see RowReader); every column is written, absent values as NULL.
 */
template <typename Record>
class RecordTable
{
public:
    RecordTable(QString name, QList<RecordColumn<Record>> columns)
        : m_name(std::move(name))
        , m_columns(std::move(columns))
    {
        for (const RecordColumn<Record>& c : m_columns) {
            m_names.append(c.name);
        }
        m_upsertSql = detail::upsertStatement(m_name, m_names).toUtf8();
        m_insertSql = detail::insertStatement(m_name, m_names).toUtf8();
        m_updateSql = detail::updateStatement(m_name, m_names).toUtf8();
    }

    const QString& name() const { return m_name; }
    const QStringList& columnNames() const { return m_names; }

    /** Every column in order, one per line, those left out of summaries as "NULL AS name". */
    QString summaryColumns() const
    {
        QStringList items;
        for (const RecordColumn<Record>& c : m_columns) {
            items.append(c.leftOutOfSummaries ? u"NULL AS " + c.name : c.name);
        }
        return items.join(QStringLiteral(",\n"));
    }

    /**
     * Inserts the record, or updates every other column of the row with its id. Never a REPLACE: that would
     * delete the row first and, with foreign keys on, cascade to rows that refer to it.
     */
    void upsert(Connection& connection, const Record& record) const { write(connection, m_upsertSql, record); }

    /** Inserts the record as a new row; a row with its id already there fails the write. */
    void insert(Connection& connection, const Record& record) const { write(connection, m_insertSql, record); }

    /** Updates every other column of the row with the record's id; false, and nothing written, when there is none. */
    bool update(Connection& connection, const Record& record) const
    {
        write(connection, m_updateSql, record);
        return connection.changes() > 0;
    }

    /** Decodes every remaining row; the first row that does not decode fails the whole read. */
    QList<Record> fetchAll(Statement& statement) const
    {
        QList<Record> records;
        forEach(statement, [&records](Record&& record) { records.append(std::move(record)); });
        return records;
    }

    /** Hands every remaining row, decoded, to `sink`; a row that does not decode fails the read there. */
    template <typename Sink>
    void forEach(Statement& statement, Sink&& sink) const
    {
        const RowReader reader(statement);
        QList<RowReader::Column> resolved;
        while (statement.step()) {
            if (resolved.isEmpty()) {
                resolved = resolve(reader);
            }
            sink(decode(reader, resolved));
        }
    }

    /** Decodes the first row, if any. */
    std::optional<Record> fetchOne(Statement& statement) const
    {
        if (!statement.step()) {
            return std::nullopt;
        }
        const RowReader reader(statement);
        return decode(reader, resolve(reader));
    }

private:
    void write(Connection& connection, const QByteArray& sql, const Record& record) const
    {
        // Kept prepared: compiling these statements costs more than saving a record with them.
        const Connection::CachedStatement statement = connection.cached(sql);
        for (int i = 0; i < m_columns.size(); ++i) {
            m_columns[i].bind(*statement, i + 1, record);
        }
        statement->step();
    }

    // Columns are looked up by name once per result set, then read by position.
    QList<RowReader::Column> resolve(const RowReader& reader) const
    {
        QList<RowReader::Column> resolved;
        resolved.reserve(m_columns.size());
        for (const RecordColumn<Record>& c : m_columns) {
            resolved.append(reader.column(c.name));
        }
        return resolved;
    }

    Record decode(const RowReader& reader, const QList<RowReader::Column>& resolved) const
    {
        Record record;
        for (int i = 0; i < m_columns.size(); ++i) {
            m_columns[i].decode(reader, resolved[i], record);
        }
        return record;
    }

    QString m_name;
    QList<RecordColumn<Record>> m_columns;
    QStringList m_names;
    QByteArray m_upsertSql;
    QByteArray m_insertSql;
    QByteArray m_updateSql;
};

} // namespace velmora

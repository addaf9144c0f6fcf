#pragma once

#include "storage/sql/Statement.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/**
 * Strict reading of the current row of a statement, for record mapping by column name. A record's
 * decoder resolves its columns once per result set (`column`) and reads them per row. Required reads
 * throw DecodingError for a missing column, NULL or a value of the wrong type; optional reads give
 * nothing for a missing column or NULL but still refuse a wrong type.
 */
class RowReader
{
public:
    /** A resolved result column; `index` is -1 when the result set lacks it. */
    struct Column
    {
        int index = -1;
        QString name;
    };

    explicit RowReader(const Statement& statement)
        : m_statement(statement)
    {
    }

    Column column(const QString& name) const { return {m_statement.columnIndex(name), name}; }

    QString text(const Column& column) const;
    std::optional<QString> optionalText(const Column& column) const;
    qint64 int64(const Column& column) const;
    std::optional<qint64> optionalInt64(const Column& column) const;
    std::optional<double> optionalReal(const Column& column) const;
    /** Stored as an integer: 0 is false, any other value true. */
    bool boolean(const Column& column) const;
    QDateTime date(const Column& column) const;
    std::optional<QDateTime> optionalDate(const Column& column) const;

    /** An enumeration stored as its case name; `decode` gives nothing for an unknown text. */
    template <typename Enum>
    Enum enumeration(const Column& column, std::optional<Enum> (*decode)(const QString&)) const
    {
        return decodeEnum(column, text(column), decode);
    }

    template <typename Enum>
    std::optional<Enum> optionalEnumeration(const Column& column, std::optional<Enum> (*decode)(const QString&)) const
    {
        const std::optional<QString> stored = optionalText(column);
        if (!stored) {
            return std::nullopt;
        }
        return decodeEnum(column, *stored, decode);
    }

private:
    template <typename Enum>
    static Enum decodeEnum(const Column& column, const QString& stored, std::optional<Enum> (*decode)(const QString&))
    {
        const std::optional<Enum> value = decode(stored);
        if (!value) {
            throwUnknownValue(column, stored);
        }
        return *value;
    }

    [[noreturn]] static void throwUnknownValue(const Column& column, const QString& stored);
    bool present(const Column& column) const;
    void requirePresent(const Column& column) const;
    void requireType(const Column& column, int type, const char* typeName) const;

    const Statement& m_statement;
};

} // namespace velmora

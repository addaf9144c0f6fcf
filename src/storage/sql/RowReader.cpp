/*
 * Turns the columns of a statement's current row into typed values, throwing DecodingError instead
 * of letting SQLite convert silently. Each read first settles whether the column is there and not
 * NULL, then checks the storage class, and only then fetches the value. Booleans and dates build
 * on the integer and text reads and so inherit their checks.
 */
#include "storage/sql/RowReader.h"

#include "storage/sql/DecodingError.h"
#include "storage/sql/ValueFormat.h"

#include <sqlite3.h>

namespace velmora {

bool RowReader::present(const Column& column) const
{
    // The index test comes first so that isNull is never asked about column -1.
    return column.index >= 0 && !m_statement.isNull(column.index);
}

void RowReader::requirePresent(const Column& column) const
{
    if (column.index < 0) {
        throw DecodingError(QStringLiteral("Missing column \"%1\"").arg(column.name));
    }
    if (m_statement.isNull(column.index)) {
        throw DecodingError(QStringLiteral("NULL in required column \"%1\"").arg(column.name));
    }
}

// Expects a column already known to be present. SQLite would otherwise convert on reading, so a
// stored text "12" would pass as the integer 12; here it throws.
void RowReader::requireType(const Column& column, int type, const char* typeName) const
{
    if (m_statement.columnType(column.index) != type) {
        throw DecodingError(
            QStringLiteral("Column \"%1\" does not hold %2").arg(column.name, QString::fromLatin1(typeName)));
    }
}

void RowReader::throwUnknownValue(const Column& column, const QString& stored)
{
    throw DecodingError(QStringLiteral("Unknown value \"%1\" in column \"%2\"").arg(stored, column.name));
}

QString RowReader::text(const Column& column) const
{
    requirePresent(column);
    requireType(column, SQLITE_TEXT, "text");
    return m_statement.textAt(column.index);
}

std::optional<QString> RowReader::optionalText(const Column& column) const
{
    if (!present(column)) {
        return std::nullopt;
    }
    requireType(column, SQLITE_TEXT, "text");
    return m_statement.textAt(column.index);
}

qint64 RowReader::int64(const Column& column) const
{
    requirePresent(column);
    requireType(column, SQLITE_INTEGER, "an integer");
    return m_statement.int64At(column.index);
}

std::optional<qint64> RowReader::optionalInt64(const Column& column) const
{
    if (!present(column)) {
        return std::nullopt;
    }
    requireType(column, SQLITE_INTEGER, "an integer");
    return m_statement.int64At(column.index);
}

std::optional<double> RowReader::optionalReal(const Column& column) const
{
    if (!present(column)) {
        return std::nullopt;
    }
    const int type = m_statement.columnType(column.index);
    // Whole numbers can be stored as integers, so a stored 3 is accepted too; text such as "3.5"
    // is refused.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
        throw DecodingError(QStringLiteral("Column \"%1\" does not hold a number").arg(column.name));
    }
    return m_statement.realAt(column.index);
}

bool RowReader::boolean(const Column& column) const
{
    return int64(column) != 0;
}

QDateTime RowReader::date(const Column& column) const
{
    // A date must be stored as text: an integer timestamp fails in text() before any parsing.
    const QString stored = text(column);
    const std::optional<QDateTime> value = parseDate(stored);
    if (!value) {
        throw DecodingError(QStringLiteral("Column \"%1\" does not hold a date: \"%2\"").arg(column.name, stored));
    }
    return *value;
}

std::optional<QDateTime> RowReader::optionalDate(const Column& column) const
{
    if (!present(column)) {
        return std::nullopt;
    }
    // Only a missing column or NULL gives nothing; text that does not parse still throws, so bad
    // data is not mistaken for an absent date.
    return date(column);
}

} // namespace velmora

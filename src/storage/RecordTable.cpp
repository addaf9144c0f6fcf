/*
 * Builds the SQL text for writing a record from a table name and an ordered column list, arranged
 * so that the same values, bound from position 1 in list order, fit the insert, the upsert and the
 * update alike.
 */
#include "storage/RecordTable.h"

namespace velmora::detail {

QString upsertStatement(const QString& table, const QStringList& columns)
{
    QStringList placeholders;
    QStringList assignments;
    for (const QString& column : columns) {
        placeholders.append(QStringLiteral("?"));
        if (column != u"id") {
            assignments.append(column + u" = excluded." + column);
        }
    }
    return u"INSERT INTO " + table + u" (" + columns.join(u", ") + u") VALUES (" + placeholders.join(u", ")
        + u") ON CONFLICT(id) DO UPDATE SET " + assignments.join(u", ");
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    const QStringList placeholders(columns.size(), QStringLiteral("?"));
    return u"INSERT INTO " + table + u" (" + columns.join(u", ") + u") VALUES (" + placeholders.join(u", ") + u")";
}

// With id, name and port the result sets name = ?2 and port = ?3 where id = ?1. The list must
// contain id, or the condition has no value.
QString updateStatement(const QString& table, const QStringList& columns)
{
    QStringList assignments;
    QString idParameter;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString parameter = u'?' + QString::number(i + 1);
        if (columns[i] == u"id") {
            idParameter = parameter;
        } else {
            assignments.append(columns[i] + u" = " + parameter);
        }
    }
    return u"UPDATE " + table + u" SET " + assignments.join(u", ") + u" WHERE id = " + idParameter;
}

} // namespace velmora::detail

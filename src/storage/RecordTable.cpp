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

} // namespace velmora::detail

#pragma once

#include "core/routines/JSONValue.h"
#include "core/routines/JsonReadError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>
#include <variant>

namespace velmora {

/**
 * The strict reader behind every routine record. Each call reads one key by its presence rule and throws
 * `JsonReadError` at the first failure, so the order of the calls is the order in which errors are found:
 * - require*: the key must hold a value of the type (a null fails, except for `requireJsonValue`);
 * - optional*: absent or null gives none, another type fails;
 * - listEmptyWhenAbsent: absent or null gives an empty list.
 * Booleans are never numbers; integers are whole, finite and inside the signed 64-bit range.
 */
class JsonObjectReader
{
public:
    JsonObjectReader(QJsonObject object, QString path);

    /** Reads `value` as an object at `path`, or throws a type mismatch. */
    static JsonObjectReader fromValue(const QJsonValue& value, const QString& path);
    static QString childPath(const QString& path, const QString& key);
    static QString elementPath(const QString& path, qsizetype index);
    /** The whole number a JSON number holds exactly, or nothing (3.0 yes, 3.5 and 2^63 no). */
    static std::optional<qint64> wholeNumber(const QJsonValue& value);

    const QString& path() const { return m_path; }

    QString requireString(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    bool requireBool(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    qint64 requireInt64(const QString& key) const;
    JSONValue requireJsonValue(const QString& key) const;
    JsonObjectReader requireObject(const QString& key) const;
    std::optional<JsonObjectReader> optionalObject(const QString& key) const;
    QJsonArray requireArray(const QString& key) const;
    QJsonArray listEmptyWhenAbsent(const QString& key) const;
    /** Every element of a list of strings; the first element that is not one fails. */
    QList<QString> stringList(const QJsonArray& list, const QString& key) const;

    template <typename T, typename ReadElement>
    QList<T> readObjects(const QJsonArray& list, const QString& key, ReadElement read) const
    {
        QList<T> result;
        result.reserve(list.size());
        const QString listPath = childPath(m_path, key);
        for (qsizetype i = 0; i < list.size(); ++i) {
            result.append(read(fromValue(list.at(i), elementPath(listPath, i))));
        }
        return result;
    }

    [[noreturn]] static void fail(JsonReadError::Kind kind, const QString& path, const QString& description);

private:
    /** The present, non-null value under `key`; throws for absent or null. */
    QJsonValue required(const QString& key) const;
    [[noreturn]] void typeMismatch(const QString& key, const char* expected) const;

    QJsonObject m_object;
    QString m_path;
};

/** The outcome of a public reader: the record, or why it could not be read. */
template <typename T>
using JsonReadResult = std::variant<T, JsonReadError>;

} // namespace velmora

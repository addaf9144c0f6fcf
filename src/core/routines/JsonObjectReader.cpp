/*
 * Reads typed fields out of one JSON object and throws `JsonReadError` with the key's path when a
 * value breaks its rule. The `require` methods for a fixed type start with `required`, which
 * rejects absent and null keys, and then check the type; the optional ones look the key up
 * directly so that both cases can give none. Nested readers carry an extended path, so an error
 * deep in a record still names its place from the starting path.
 */
#include "core/routines/JsonObjectReader.h"

#include <QMetaType>
#include <QVariant>

#include <cmath>

namespace velmora {

JsonObjectReader::JsonObjectReader(QJsonObject object, QString path)
    : m_object(std::move(object))
    , m_path(std::move(path))
{
}

JsonObjectReader JsonObjectReader::fromValue(const QJsonValue& value, const QString& path)
{
    // Null is reported apart from other wrong types: it gives `ValueNotFound`, while a string or a
    // list gives `TypeMismatch`.
    if (value.isNull() || value.isUndefined()) {
        fail(JsonReadError::Kind::ValueNotFound, path, QStringLiteral("Expected an object but found null"));
    }
    if (!value.isObject()) {
        fail(JsonReadError::Kind::TypeMismatch, path, QStringLiteral("Expected an object"));
    }
    return JsonObjectReader(value.toObject(), path);
}

QString JsonObjectReader::childPath(const QString& path, const QString& key)
{
    // At the root the path is empty and the key stands alone, which avoids a leading dot: "" and
    // "id" give "id", "run" and "id" give "run.id".
    return path.isEmpty() ? key : path + u'.' + key;
}

QString JsonObjectReader::elementPath(const QString& path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

std::optional<qint64> JsonObjectReader::wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // An integer literal keeps all 64 bits; anything else went through a double.
    if (value.toVariant().typeId() == QMetaType::LongLong) {
        return value.toInteger();
    }
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0;
    // The range test must come before the cast below, since converting a double outside the qint64
    // range is undefined behaviour. The upper bound is excluded because 2^63 is one more than the
    // largest qint64.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

void JsonObjectReader::fail(JsonReadError::Kind kind, const QString& path, const QString& description)
{
    throw JsonReadError(kind, path, description);
}

QJsonValue JsonObjectReader::required(const QString& key) const
{
    // `QJsonObject::value` gives undefined for a missing key and null for an explicit null, which
    // is what separates `KeyNotFound` from `ValueNotFound`.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined()) {
        fail(JsonReadError::Kind::KeyNotFound, childPath(m_path, key),
             QStringLiteral("No value for the key \"") + key + u'"');
    }
    if (value.isNull()) {
        fail(JsonReadError::Kind::ValueNotFound, childPath(m_path, key),
             QStringLiteral("Null where a value is required for \"") + key + u'"');
    }
    return value;
}

// Does not return, so the callers' code after the type check can rely on the type. `expected` is
// put into the message as it is, article included, and must be Latin-1 text.
void JsonObjectReader::typeMismatch(const QString& key, const char* expected) const
{
    fail(JsonReadError::Kind::TypeMismatch, childPath(m_path, key),
         QStringLiteral("Expected ") + QLatin1StringView(expected) + QStringLiteral(" for \"") + key + u'"');
}

QString JsonObjectReader::requireString(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isString()) {
        typeMismatch(key, "a string");
    }
    return value.toString();
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        typeMismatch(key, "a string");
    }
    return value.toString();
}

bool JsonObjectReader::requireBool(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isBool()) {
        typeMismatch(key, "a boolean");
    }
    return value.toBool();
}

std::optional<bool> JsonObjectReader::optionalBool(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isBool()) {
        typeMismatch(key, "a boolean");
    }
    return value.toBool();
}

qint64 JsonObjectReader::requireInt64(const QString& key) const
{
    // Absent and null have already thrown inside `required`, so an empty result means a value that
    // is not a number, has a fraction or is out of range; all of these are reported as a type
    // mismatch.
    const std::optional<qint64> number = wholeNumber(required(key));
    if (!number) {
        typeMismatch(key, "a whole number within the signed 64-bit range");
    }
    return *number;
}

JSONValue JsonObjectReader::requireJsonValue(const QString& key) const
{
    // Skips `required` on purpose of the rule that null is a legitimate value here: {"k": null}
    // gives a null `JSONValue`, and only a missing key throws.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined()) {
        fail(JsonReadError::Kind::KeyNotFound, childPath(m_path, key),
             QStringLiteral("No value for the key \"") + key + u'"');
    }
    return JSONValue::fromJson(value);
}

JsonObjectReader JsonObjectReader::requireObject(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isObject()) {
        typeMismatch(key, "an object");
    }
    // The child reader starts from the extended path, so a bad "id" inside "run" is reported at
    // "run.id".
    return JsonObjectReader(value.toObject(), childPath(m_path, key));
}

std::optional<JsonObjectReader> JsonObjectReader::optionalObject(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        typeMismatch(key, "an object");
    }
    return JsonObjectReader(value.toObject(), childPath(m_path, key));
}

QJsonArray JsonObjectReader::requireArray(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isArray()) {
        typeMismatch(key, "a list");
    }
    return value.toArray();
}

QJsonArray JsonObjectReader::listEmptyWhenAbsent(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        // Callers cannot tell an absent or null key from a list that is present but empty.
        return {};
    }
    if (!value.isArray()) {
        typeMismatch(key, "a list");
    }
    return value.toArray();
}

// `key` serves only to build error paths; the elements come from `list`, which the caller has
// already read. With the path "run" and the key "tags", a number in second place fails at
// "run.tags[1]", and no partial list is returned.
QList<QString> JsonObjectReader::stringList(const QJsonArray& list, const QString& key) const
{
    QList<QString> result;
    result.reserve(list.size());
    const QString listPath = childPath(m_path, key);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue element = list.at(i);
        if (element.isNull()) {
            fail(JsonReadError::Kind::ValueNotFound, elementPath(listPath, i), QStringLiteral("Expected a string but found null"));
        }
        if (!element.isString()) {
            fail(JsonReadError::Kind::TypeMismatch, elementPath(listPath, i), QStringLiteral("Expected a string"));
        }
        result.append(element.toString());
    }
    return result;
}

} // namespace velmora

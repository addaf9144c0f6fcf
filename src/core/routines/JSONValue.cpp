/*
 * Wraps a Qt JSON value behind typed access, where asking for the wrong type gives none or an
 * empty result instead of a converted value. Values enter through the factories or `fromJson`, and
 * reading a member or element wraps the nested value again, so callers walk a whole tree with one
 * type. Two recursive helpers work on complete trees, one searching for a true flag and the other
 * comparing, and the public methods hand their wrapped value to them.
 */
#include "core/routines/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace velmora {

namespace {

// Depth-first search that stops at the first hit. For the key "a", {"a": 1, "b": [{"a": true}]}
// matches through the array, while {"a": 1} and {"a": "true"} do not, since only a real boolean
// counts.
bool containsTrueIn(const QJsonValue& value, const QString& key)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const auto hit = object.constFind(key);
        if (hit != object.constEnd() && hit->isBool() && hit->toBool()) {
            return true;
        }
        // The member under `key` is searched too, because a value that is not true itself may be
        // an object or array holding a match.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (containsTrueIn(it.value(), key)) {
                return true;
            }
        }
        return false;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array) {
            if (containsTrueIn(element, key)) {
                return true;
            }
        }
    }
    return false;
}

// Deep comparison in which null and undefined count as the same value. Numbers are compared as
// doubles, so integers that round to the same double, such as 9007199254740992 and
// 9007199254740993, are equal.
bool equal(const QJsonValue& a, const QJsonValue& b)
{
    const bool aNull = a.isNull() || a.isUndefined();
    const bool bNull = b.isNull() || b.isUndefined();
    if (aNull || bNull) {
        return aNull == bNull;
    }
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case QJsonValue::Bool:
        return a.toBool() == b.toBool();
    case QJsonValue::Double:
        // An integer literal and the same number written as a double are one number.
        return a.toDouble() == b.toDouble();
    case QJsonValue::String:
        return a.toString() == b.toString();
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        // With equal sizes, finding each key of `x` in `y` proves that the key sets match, so no
        // second pass over `y` is needed.
        if (x.size() != y.size()) {
            return false;
        }
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.constEnd() || !equal(it.value(), other.value())) {
                return false;
            }
        }
        return true;
    }
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size()) {
            return false;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!equal(x.at(i), y.at(i))) {
                return false;
            }
        }
        return true;
    }
    default:
        return true;
    }
}

} // namespace

JSONValue::JSONValue(QJsonValue value)
    : m_value(std::move(value))
{
}

JSONValue JSONValue::string(const QString& text)
{
    return JSONValue(QJsonValue(text));
}

JSONValue JSONValue::number(double value)
{
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::boolean(bool value)
{
    return JSONValue(QJsonValue(value));
}

JSONValue JSONValue::object(const Object& members)
{
    QJsonObject object;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        object.insert(it.key(), it.value().m_value);
    }
    return JSONValue(QJsonValue(object));
}

JSONValue JSONValue::array(const Array& elements)
{
    QJsonArray array;
    for (const JSONValue& element : elements) {
        array.append(element.m_value);
    }
    return JSONValue(QJsonValue(array));
}

JSONValue JSONValue::fromJson(const QJsonValue& value)
{
    // Undefined is replaced by null here so that a stored value stays a proper JSON value when
    // `toJson` hands it out.
    return value.isUndefined() ? JSONValue() : JSONValue(value);
}

JSONValue::Kind JSONValue::kind() const
{
    switch (m_value.type()) {
    case QJsonValue::String:
        return Kind::String;
    case QJsonValue::Double:
        return Kind::Number;
    case QJsonValue::Bool:
        return Kind::Bool;
    case QJsonValue::Object:
        return Kind::Object;
    case QJsonValue::Array:
        return Kind::Array;
    default:
        return Kind::Null;
    }
}

std::optional<QString> JSONValue::stringValue() const
{
    return m_value.isString() ? std::optional<QString>(m_value.toString()) : std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    return m_value.isBool() ? std::optional<bool>(m_value.toBool()) : std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    return m_value.isDouble() ? std::optional<double>(m_value.toDouble()) : std::nullopt;
}

std::optional<qint64> JSONValue::intValue() const
{
    if (!m_value.isDouble()) {
        return std::nullopt;
    }
    // 2^63 itself is out of range; converting it (or NaN) to an integer would be undefined behaviour.
    const double number = m_value.toDouble();
    // The largest qint64, 2^63 - 1, has no exact double and would round up to 2^63, hence the `>=`
    // against the limit; -2^63 is exact and allowed.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number < -limit || number >= limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(number));
}

std::optional<JSONValue> JSONValue::member(const QString& key) const
{
    if (!m_value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    // Only an absent key gives none; a key holding null returns a `JSONValue` of kind `Null`, so
    // callers can tell the two apart.
    if (it == object.constEnd()) {
        return std::nullopt;
    }
    return JSONValue(it.value());
}

QStringList JSONValue::keys() const
{
    return m_value.isObject() ? m_value.toObject().keys() : QStringList();
}

QList<JSONValue> JSONValue::elements() const
{
    QList<JSONValue> result;
    if (m_value.isArray()) {
        const QJsonArray array = m_value.toArray();
        result.reserve(array.size());
        for (const QJsonValue& element : array) {
            result.append(JSONValue(element));
        }
    }
    return result;
}

qsizetype JSONValue::size() const
{
    if (m_value.isObject()) {
        return m_value.toObject().size();
    }
    // A string counts as 0 here, not as its length.
    return m_value.isArray() ? m_value.toArray().size() : 0;
}

bool JSONValue::containsTrue(const QString& key) const
{
    return containsTrueIn(m_value, key);
}

bool JSONValue::operator==(const JSONValue& other) const
{
    return equal(m_value, other.m_value);
}

} // namespace velmora

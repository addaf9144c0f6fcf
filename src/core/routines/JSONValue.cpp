#include "core/routines/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace velmora {

JSONValue JSONValue::string(QString text)
{
    JSONValue value;
    value.m_storage = std::move(text);
    return value;
}

JSONValue JSONValue::number(double number)
{
    JSONValue value;
    value.m_storage = number;
    return value;
}

JSONValue JSONValue::boolean(bool flag)
{
    JSONValue value;
    value.m_storage = flag;
    return value;
}

JSONValue JSONValue::object(Object members)
{
    JSONValue value;
    value.m_storage = std::make_shared<const Object>(std::move(members));
    return value;
}

JSONValue JSONValue::array(Array elements)
{
    JSONValue value;
    value.m_storage = std::make_shared<const Array>(std::move(elements));
    return value;
}

JSONValue JSONValue::fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double:
        return number(value.toDouble());
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        Object members;
        for (auto it = source.begin(); it != source.end(); ++it) {
            members.insert(it.key(), fromJson(it.value()));
        }
        return object(std::move(members));
    }
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        Array elements;
        elements.reserve(source.size());
        for (const QJsonValue& element : source) {
            elements.append(fromJson(element));
        }
        return array(std::move(elements));
    }
    }
    return {};
}

QJsonValue JSONValue::toJson() const
{
    switch (kind()) {
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Bool:
        return std::get<bool>(m_storage);
    case Kind::Number:
        return std::get<double>(m_storage);
    case Kind::String:
        return std::get<QString>(m_storage);
    case Kind::Object: {
        QJsonObject result;
        const Object& members = *objectValue();
        for (auto it = members.begin(); it != members.end(); ++it) {
            result.insert(it.key(), it.value().toJson());
        }
        return result;
    }
    case Kind::Array: {
        QJsonArray result;
        for (const JSONValue& element : *arrayValue()) {
            result.append(element.toJson());
        }
        return result;
    }
    }
    return {};
}

JSONValue::Kind JSONValue::kind() const
{
    switch (m_storage.index()) {
    case 1:
        return Kind::String;
    case 2:
        return Kind::Number;
    case 3:
        return Kind::Bool;
    case 4:
        return Kind::Object;
    case 5:
        return Kind::Array;
    default:
        return Kind::Null;
    }
}

std::optional<QString> JSONValue::stringValue() const
{
    if (const auto* text = std::get_if<QString>(&m_storage)) {
        return *text;
    }
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (const auto* flag = std::get_if<bool>(&m_storage)) {
        return *flag;
    }
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    if (const auto* number = std::get_if<double>(&m_storage)) {
        return *number;
    }
    return std::nullopt;
}

const JSONValue::Object* JSONValue::objectValue() const
{
    const auto* members = std::get_if<std::shared_ptr<const Object>>(&m_storage);
    return members ? members->get() : nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const
{
    const auto* elements = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    return elements ? elements->get() : nullptr;
}

std::optional<qint64> JSONValue::intValue() const
{
    const auto* number = std::get_if<double>(&m_storage);
    // 2^63 itself is out of range; converting it (or NaN) to an integer would be undefined behaviour.
    constexpr double limit = 9223372036854775808.0;
    if (!number || !std::isfinite(*number) || *number < -limit || *number >= limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*number));
}

bool JSONValue::containsTrue(const QString& key) const
{
    if (const Object* members = objectValue()) {
        const auto hit = members->constFind(key);
        if (hit != members->constEnd() && hit->boolValue() == true) {
            return true;
        }
        for (const JSONValue& member : *members) {
            if (member.containsTrue(key)) {
                return true;
            }
        }
        return false;
    }
    if (const Array* elements = arrayValue()) {
        for (const JSONValue& element : *elements) {
            if (element.containsTrue(key)) {
                return true;
            }
        }
    }
    return false;
}

bool JSONValue::operator==(const JSONValue& other) const
{
    if (kind() != other.kind()) {
        return false;
    }
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return std::get<bool>(m_storage) == std::get<bool>(other.m_storage);
    case Kind::Number:
        return std::get<double>(m_storage) == std::get<double>(other.m_storage);
    case Kind::String:
        return std::get<QString>(m_storage) == std::get<QString>(other.m_storage);
    case Kind::Object:
        return *objectValue() == *other.objectValue();
    case Kind::Array:
        return *arrayValue() == *other.arrayValue();
    }
    return false;
}

} // namespace velmora

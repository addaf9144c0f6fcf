#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

/**
 * A JSON value whose shape the routine API does not fix (message contents, event payloads). Every number is
 * a double; booleans never become numbers; member order of objects does not matter. The value shares the
 * parsed document's storage, so reading a large payload copies nothing.
 */
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };
    // Input forms for building a value in code.
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(const QString& text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(const Object& members);
    static JSONValue array(const Array& elements);

    /** Reads any JSON value; an undefined value (an absent key) reads as null. */
    static JSONValue fromJson(const QJsonValue& value);
    QJsonValue toJson() const { return m_value; }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }

    std::optional<QString> stringValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    /** A finite number in [-2^63, 2^63) cut toward zero; nothing for any other number or case. */
    std::optional<qint64> intValue() const;

    /** The value under `key` when this is an object holding the key (a null member included). */
    std::optional<JSONValue> member(const QString& key) const;
    /** The keys of an object, sorted; empty for any other case. */
    QStringList keys() const;
    /** The elements of an array in order; empty for any other case. */
    QList<JSONValue> elements() const;
    /** The number of members or elements; 0 for the other cases. */
    qsizetype size() const;

    /** Whether an object anywhere in the tree maps `key` to the boolean true. */
    bool containsTrue(const QString& key) const;

    bool operator==(const JSONValue& other) const;

private:
    explicit JSONValue(QJsonValue value);

    QJsonValue m_value;
};

} // namespace velmora

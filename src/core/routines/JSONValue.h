#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace velmora {

/**
 * A JSON value whose shape the routine API does not fix (message contents, event payloads). Every number is
 * a double; booleans never become numbers; member order of objects is not kept.
 */
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(QString text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);

    /** Reads any JSON value; an undefined value (an absent key) reads as null. */
    static JSONValue fromJson(const QJsonValue& value);
    QJsonValue toJson() const;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    std::optional<QString> stringValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    /** The members of an object, else none. The pointer lives as long as this value. */
    const Object* objectValue() const;
    const Array* arrayValue() const;
    /** A finite number in [-2^63, 2^63) cut toward zero; nothing for any other number or case. */
    std::optional<qint64> intValue() const;

    /** Whether an object anywhere in the tree maps `key` to the boolean true. */
    bool containsTrue(const QString& key) const;

    bool operator==(const JSONValue& other) const;

private:
    // Shared pointers keep the recursive cases cheap to copy and let the type refer to itself.
    using Storage = std::variant<std::monostate, QString, double, bool, std::shared_ptr<const Object>,
                                 std::shared_ptr<const Array>>;
    Storage m_storage;
};

} // namespace velmora

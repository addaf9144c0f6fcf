#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace velmora {

class JsonObjectReader;

/** A routine's identifier: "trig_" and at least one more character. No invalid value can be made. */
class ClaudeRoutineID
{
public:
    static std::optional<ClaudeRoutineID> fromString(const QString& text);
    /** Reads the string under `key`: a non-string is a type mismatch, a string breaking the rule fails
     *  "Expected a trig_ routine ID" at the key's path. */
    static ClaudeRoutineID read(const JsonObjectReader& reader, const QString& key);
    /** As `read`, but an absent or null key gives none. */
    static std::optional<ClaudeRoutineID> readOptional(const JsonObjectReader& reader, const QString& key);

    const QString& rawValue() const { return m_rawValue; }
    const QString& description() const { return m_rawValue; }

    bool operator==(const ClaudeRoutineID&) const = default;
    bool operator<(const ClaudeRoutineID& other) const { return m_rawValue < other.m_rawValue; }

private:
    explicit ClaudeRoutineID(QString text)
        : m_rawValue(std::move(text))
    {
    }

    QString m_rawValue;
};

inline size_t qHash(const ClaudeRoutineID& id, size_t seed = 0)
{
    return qHash(id.rawValue(), seed);
}

} // namespace velmora

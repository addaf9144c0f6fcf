#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace velmora {

class JsonObjectReader;

/** A run's session identifier: "cse_" and at least one more character. No invalid value can be made. */
class ClaudeSessionID
{
public:
    static std::optional<ClaudeSessionID> fromString(const QString& text);
    /** Reads the string under `key`: a non-string is a type mismatch, a string breaking the rule fails
     *  "Expected a cse_ session ID" at the key's path. */
    static ClaudeSessionID read(const JsonObjectReader& reader, const QString& key);
    /** As `read`, but an absent or null key gives none. */
    static std::optional<ClaudeSessionID> readOptional(const JsonObjectReader& reader, const QString& key);

    const QString& rawValue() const { return m_rawValue; }
    const QString& description() const { return m_rawValue; }

    bool operator==(const ClaudeSessionID&) const = default;
    bool operator<(const ClaudeSessionID& other) const { return m_rawValue < other.m_rawValue; }

private:
    explicit ClaudeSessionID(QString text)
        : m_rawValue(std::move(text))
    {
    }

    QString m_rawValue;
};

inline size_t qHash(const ClaudeSessionID& id, size_t seed = 0)
{
    return qHash(id.rawValue(), seed);
}

} // namespace velmora

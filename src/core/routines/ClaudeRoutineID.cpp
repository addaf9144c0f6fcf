/*
 * Validates and reads routine identifiers; both readers go through fromString, so a single rule
 * decides what is accepted.
 */
#include "core/routines/ClaudeRoutineID.h"

#include "core/routines/JsonObjectReader.h"

namespace velmora {

std::optional<ClaudeRoutineID> ClaudeRoutineID::fromString(const QString& text)
{
    static const QString prefix = QStringLiteral("trig_");
    // The prefix has five characters, so "trig_" alone is refused and "trig_a" passes. What
    // follows the prefix is not checked.
    if (text.size() <= prefix.size() || !text.startsWith(prefix)) {
        return std::nullopt;
    }
    return ClaudeRoutineID(text);
}

ClaudeRoutineID ClaudeRoutineID::read(const JsonObjectReader& reader, const QString& key)
{
    std::optional<ClaudeRoutineID> id = fromString(reader.requireString(key));
    if (!id) {
        // The dereference below relies on fail leaving by exception.
        JsonObjectReader::fail(JsonReadError::Kind::DataCorrupted, JsonObjectReader::childPath(reader.path(), key),
                               QStringLiteral("Expected a trig_ routine ID"));
    }
    return *id;
}

std::optional<ClaudeRoutineID> ClaudeRoutineID::readOptional(const JsonObjectReader& reader, const QString& key)
{
    const std::optional<QString> text = reader.optionalString(key);
    // Only a missing value gives none; a string that is present but breaks the rule fails below.
    if (!text) {
        return std::nullopt;
    }
    std::optional<ClaudeRoutineID> id = fromString(*text);
    if (!id) {
        JsonObjectReader::fail(JsonReadError::Kind::DataCorrupted, JsonObjectReader::childPath(reader.path(), key),
                               QStringLiteral("Expected a trig_ routine ID"));
    }
    return id;
}

} // namespace velmora

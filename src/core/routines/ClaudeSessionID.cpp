/*
 * Checks session IDs in one place: both readers take a string from a JSON record and pass it
 * through `fromString`, and a string it turns down is thrown as `DataCorrupted` with the path of
 * its key.
 */
#include "core/routines/ClaudeSessionID.h"

#include "core/routines/JsonObjectReader.h"

namespace velmora {

std::optional<ClaudeSessionID> ClaudeSessionID::fromString(const QString& text)
{
    static const QString prefix = QStringLiteral("cse_");
    // The size test turns away a bare "cse_", while "cse_1" passes; the prefix match is
    // case-sensitive.
    if (text.size() <= prefix.size() || !text.startsWith(prefix)) {
        return std::nullopt;
    }
    return ClaudeSessionID(text);
}

ClaudeSessionID ClaudeSessionID::read(const JsonObjectReader& reader, const QString& key)
{
    std::optional<ClaudeSessionID> id = fromString(reader.requireString(key));
    if (!id) {
        JsonObjectReader::fail(JsonReadError::Kind::DataCorrupted, JsonObjectReader::childPath(reader.path(), key),
                               QStringLiteral("Expected a cse_ session ID"));
    }
    return *id;
}

std::optional<ClaudeSessionID> ClaudeSessionID::readOptional(const JsonObjectReader& reader, const QString& key)
{
    // A value of another type throws here, so none comes only from an absent or null key, not from
    // a malformed ID.
    const std::optional<QString> text = reader.optionalString(key);
    if (!text) {
        return std::nullopt;
    }
    std::optional<ClaudeSessionID> id = fromString(*text);
    if (!id) {
        JsonObjectReader::fail(JsonReadError::Kind::DataCorrupted, JsonObjectReader::childPath(reader.path(), key),
                               QStringLiteral("Expected a cse_ session ID"));
    }
    return id;
}

} // namespace velmora

/*
 * Reads one session event from JSON, with read throwing on a bad key and fromJson returning that
 * error as a value.
 */
#include "core/routines/ClaudeRoutineEvent.h"

namespace velmora {

ClaudeRoutineEvent ClaudeRoutineEvent::read(const JsonObjectReader& reader)
{
    // Named locals keep the key order apart from the member order. A braced list is evaluated left
    // to right, so reading inside the return would check event_id before source and change which
    // error is reported.
    std::optional<QString> source = reader.optionalString(QStringLiteral("source"));
    JSONValue payload = reader.requireJsonValue(QStringLiteral("payload"));
    QString eventID = reader.requireString(QStringLiteral("event_id"));
    QString eventType = reader.requireString(QStringLiteral("event_type"));
    QString createdAt = reader.requireString(QStringLiteral("created_at"));
    const qint64 sequenceNum = reader.requireInt64(QStringLiteral("sequence_num"));
    return {std::move(eventID), std::move(eventType), std::move(createdAt),
            sequenceNum,        std::move(source),    std::move(payload)};
}

JsonReadResult<ClaudeRoutineEvent> ClaudeRoutineEvent::fromJson(const QJsonObject& object)
{
    try {
        return read(JsonObjectReader(object, {}));
    } catch (const JsonReadError& error) {
        return error;
    }
}

} // namespace velmora

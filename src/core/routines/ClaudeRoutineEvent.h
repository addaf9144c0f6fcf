#pragma once

#include "core/routines/JSONValue.h"
#include "core/routines/JsonObjectReader.h"

#include <optional>

namespace velmora {

/** One event of a run's session, as the event request returns it. */
struct ClaudeRoutineEvent
{
    QString eventID{};
    QString eventType{};
    QString createdAt{};
    qint64 sequenceNum = 0;
    std::optional<QString> source{};
    JSONValue payload{};

    /** Reads "source", "payload", "event_id", "event_type", "created_at", "sequence_num" in that order;
     *  an absent "payload" fails, a null one gives the null value. */
    static ClaudeRoutineEvent read(const JsonObjectReader& reader);
    static JsonReadResult<ClaudeRoutineEvent> fromJson(const QJsonObject& object);

    const QString& id() const { return eventID; }
    bool operator==(const ClaudeRoutineEvent&) const = default;
};

} // namespace velmora

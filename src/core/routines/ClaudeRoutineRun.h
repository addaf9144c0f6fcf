#pragma once

#include "core/routines/ClaudeSessionID.h"
#include "core/routines/JsonObjectReader.h"

#include <QDateTime>
#include <QUrl>

#include <optional>

namespace velmora {

/** The short summary of a routine's most recent run, nested in the routine. */
struct ClaudeRoutineLastRun
{
    std::optional<QString> firedAt{};
    std::optional<QString> finishedAt{};
    std::optional<ClaudeSessionID> sessionID{};
    QString status{};

    /** Reads "status", "fired_at", "finished_at", "session_id" in that order. */
    static ClaudeRoutineLastRun read(const JsonObjectReader& reader);
    bool operator==(const ClaudeRoutineLastRun&) const = default;
};

/** One run of a routine, identified by the session it ran in. */
struct ClaudeRoutineRun
{
    ClaudeSessionID id;
    QString title{};
    QString status{};
    std::optional<QString> workerStatus{};
    QString createdAt{};
    std::optional<QString> lastEventAt{};
    std::optional<QString> url{};

    /** Reads "id", "title", "status", "url", "worker_status", "created_at", "last_event_at" in that order. */
    static ClaudeRoutineRun read(const JsonObjectReader& reader);
    static JsonReadResult<ClaudeRoutineRun> fromJson(const QJsonObject& object);

    /** `createdAt` as an instant; nothing when it does not parse. */
    std::optional<QDateTime> createdDate() const;
    /** `url` as a valid URL with a scheme; nothing when absent or unparsable. */
    std::optional<QUrl> webURL() const;

    bool operator==(const ClaudeRoutineRun&) const = default;
};

/** A strictly parsed, valid URL with a scheme, or nothing. */
std::optional<QUrl> parseRoutineUrl(const QString& text);

} // namespace velmora

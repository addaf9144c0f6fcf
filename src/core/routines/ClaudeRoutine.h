#pragma once

#include "core/routines/ClaudeRoutineID.h"
#include "core/routines/ClaudeRoutineRun.h"
#include "core/routines/JSONValue.h"
#include "core/routines/JsonObjectReader.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace velmora {

struct ClaudeRoutineNotificationChannels
{
    bool push = false;
    bool email = false;
    bool operator==(const ClaudeRoutineNotificationChannels&) const = default;
};

struct ClaudeRoutineNotifications
{
    ClaudeRoutineNotificationChannels channel{};
    bool operator==(const ClaudeRoutineNotifications&) const = default;
};

/** One tool connection of a routine, identified by its connector. */
struct ClaudeMCPConnection
{
    QString connectorUUID{};
    QString name{};
    std::optional<QString> url{};
    std::optional<QString> transportType{};
    QList<QString> permittedTools{};
    QList<JSONValue> toolPolicyOverrides{};

    const QString& id() const { return connectorUUID; }
    bool operator==(const ClaudeMCPConnection&) const = default;
};

struct ClaudeRoutineMessage
{
    QString role{};
    JSONValue content{};
    bool operator==(const ClaudeRoutineMessage&) const = default;
};

struct ClaudeRoutineStartEventData
{
    QString type{};
    QString uuid{};
    QString sessionID{}; // plain text: not held to the session identifier rule
    std::optional<QString> parentToolUseID{};
    ClaudeRoutineMessage message{};
    bool operator==(const ClaudeRoutineStartEventData&) const = default;
};

struct ClaudeRoutineStartEvent
{
    ClaudeRoutineStartEventData data{};
    bool operator==(const ClaudeRoutineStartEvent&) const = default;
};

struct ClaudeGitRepository
{
    QString url{};
    bool operator==(const ClaudeGitRepository&) const = default;
};

struct ClaudeRoutineSource
{
    std::optional<ClaudeGitRepository> gitRepository{};
    bool operator==(const ClaudeRoutineSource&) const = default;
};

struct ClaudeRoutineSessionContext
{
    std::optional<QString> model{};
    std::optional<QString> permissionMode{};
    QList<QString> allowedTools{};
    QList<ClaudeRoutineSource> sources{};
    bool operator==(const ClaudeRoutineSessionContext&) const = default;
};

/** The routine's cloud run settings. */
struct ClaudeRoutineCCR
{
    QString environmentID{};
    QList<ClaudeRoutineStartEvent> events{};
    ClaudeRoutineSessionContext sessionContext{};
    QList<QString> tags{};

    /** The string content of the first start event whose message role is exactly "user". */
    std::optional<QString> firstUserPrompt() const;
    bool operator==(const ClaudeRoutineCCR&) const = default;
};

struct ClaudeRoutineJobConfig
{
    ClaudeRoutineCCR ccr{};
    bool operator==(const ClaudeRoutineJobConfig&) const = default;
};

struct ClaudeBoundDevice
{
    std::optional<QString> displayName{};
    std::optional<QString> id{};
    bool operator==(const ClaudeBoundDevice&) const = default;
};

/** The vendor's summary of a routine. */
struct ClaudeRoutineDerivedState
{
    std::optional<QString> prompt{};
    std::optional<QString> model{};
    std::optional<QString> permissionMode{};
    bool operator==(const ClaudeRoutineDerivedState&) const = default;
};

/** One cloud routine of the Claude Code tool, read-only. */
struct ClaudeRoutine
{
    ClaudeRoutineID id;
    QString name{};
    std::optional<QString> cronExpression{}; // in UTC
    std::optional<QString> runOnceAt{};
    bool enabled = false;
    std::optional<ClaudeRoutineNotifications> notifications{};
    QList<ClaudeMCPConnection> mcpConnections{};
    ClaudeRoutineJobConfig jobConfig{};
    std::optional<QString> createdAt{};
    std::optional<QString> updatedAt{};
    std::optional<QString> createdVia{};
    std::optional<QString> createdKind{};
    std::optional<ClaudeBoundDevice> boundDevice{};
    std::optional<ClaudeRoutineDerivedState> derivedState{};
    std::optional<QString> nextRunAt{};
    std::optional<QString> lastFiredAt{};
    std::optional<ClaudeRoutineLastRun> lastRun{};
    std::optional<QString> endedReason{};
    std::optional<QString> suspensionReason{};
    std::optional<bool> persistSession{};

    /** Reads the whole routine or fails at the first bad key, in the record's key order. */
    static ClaudeRoutine read(const JsonObjectReader& reader);
    static JsonReadResult<ClaudeRoutine> fromJson(const QJsonObject& object);

    /** Enabled and not suspended (no reason, or an empty one). */
    bool isActive() const;
    /** The derived prompt when present (even empty), else the first user prompt, else "". */
    QString prompt() const;
    /** The first source with a repository, its url parsed; later sources are never tried. */
    std::optional<QUrl> sourceRepositoryURL() const;
    /** "1回のみ " + the one-time date in `locale` and `zone`, else "UTC " + cron, else "スケジュールなし". */
    QString scheduleDescription(const QLocale& locale, const QTimeZone& zone) const;
    std::optional<QDateTime> nextRunDate() const;
    std::optional<QDateTime> lastFiredDate() const;
    std::optional<QString> model() const;
    std::optional<QString> permissionMode() const;
    const QString& environmentID() const { return jobConfig.ccr.environmentID; }

    bool operator==(const ClaudeRoutine&) const = default;
};

} // namespace velmora

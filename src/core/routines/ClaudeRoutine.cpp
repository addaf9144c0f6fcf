/*
 * Builds a typed routine record from a JSON object and derives display values from it. fromJson
 * wraps the object in a JsonObjectReader and calls read, which fills the record key by key and
 * hands nested objects to the small readers of the unnamed namespace. A key that cannot be read
 * throws a JsonReadError through all of them, and fromJson turns it into a returned value. The
 * remaining methods are const and work out their text, dates and URLs from the stored strings on
 * each call. The prompt, model and permission mode come from the derived state first and the job
 * configuration second.
 */
#include "core/routines/ClaudeRoutine.h"

#include "core/routines/ClaudeAPIDate.h"

namespace velmora {

namespace {

// Both flags are required once the notifications object exists, so a record lacking one fails the
// routine instead of reading as false.
ClaudeRoutineNotifications readNotifications(const JsonObjectReader& reader)
{
    const JsonObjectReader channel = reader.requireObject(QStringLiteral("channel"));
    const bool push = channel.requireBool(QStringLiteral("push"));
    const bool email = channel.requireBool(QStringLiteral("email"));
    // The inner braces fill the channel in declaration order, push then email. Both are bools, so
    // reordering them in the struct would swap them here without a compile error.
    return {{push, email}};
}

ClaudeMCPConnection readConnection(const JsonObjectReader& reader)
{
    ClaudeMCPConnection connection;
    connection.connectorUUID = reader.requireString(QStringLiteral("connector_uuid"));
    connection.name = reader.requireString(QStringLiteral("name"));
    connection.url = reader.optionalString(QStringLiteral("url"));
    connection.transportType = reader.optionalString(QStringLiteral("transport_type"));
    const QString toolsKey = QStringLiteral("permitted_tools");
    connection.permittedTools = reader.stringList(reader.listEmptyWhenAbsent(toolsKey), toolsKey);
    // Overrides are kept as generic JSON values in the order received; no shape is demanded of
    // them here.
    for (const QJsonValue& element : reader.listEmptyWhenAbsent(QStringLiteral("tool_policy_overrides"))) {
        connection.toolPolicyOverrides.append(JSONValue::fromJson(element));
    }
    return connection;
}

// The read order differs from the struct's member order: message comes before session_id. With
// several bad keys, the first one read here is the one reported.
ClaudeRoutineStartEvent readStartEvent(const JsonObjectReader& reader)
{
    const JsonObjectReader data = reader.requireObject(QStringLiteral("data"));
    ClaudeRoutineStartEventData result;
    result.type = data.requireString(QStringLiteral("type"));
    result.uuid = data.requireString(QStringLiteral("uuid"));
    const JsonObjectReader message = data.requireObject(QStringLiteral("message"));
    result.message.role = message.requireString(QStringLiteral("role"));
    // Content stays a generic JSON value because it need not be a string; firstUserPrompt skips
    // the messages whose content is not one.
    result.message.content = message.requireJsonValue(QStringLiteral("content"));
    result.sessionID = data.requireString(QStringLiteral("session_id"));
    result.parentToolUseID = data.optionalString(QStringLiteral("parent_tool_use_id"));
    return {std::move(result)};
}

// A source without a git_repository still yields a value, with gitRepository empty, which is why
// sourceRepositoryURL tests each source before using it.
ClaudeRoutineSource readSource(const JsonObjectReader& reader)
{
    ClaudeRoutineSource source;
    if (const auto repository = reader.optionalObject(QStringLiteral("git_repository"))) {
        source.gitRepository = ClaudeGitRepository{repository->requireString(QStringLiteral("url"))};
    }
    return source;
}

// Every key in here may be absent, so an empty session_context object still reads. The object
// itself is required by readJobConfig.
ClaudeRoutineSessionContext readSessionContext(const JsonObjectReader& reader)
{
    ClaudeRoutineSessionContext context;
    context.model = reader.optionalString(QStringLiteral("model"));
    context.permissionMode = reader.optionalString(QStringLiteral("permission_mode"));
    const QString toolsKey = QStringLiteral("allowed_tools");
    context.allowedTools = reader.stringList(reader.listEmptyWhenAbsent(toolsKey), toolsKey);
    const QString sourcesKey = QStringLiteral("sources");
    context.sources = reader.readObjects<ClaudeRoutineSource>(reader.listEmptyWhenAbsent(sourcesKey), sourcesKey,
                                                              readSource);
    return context;
}

ClaudeRoutineJobConfig readJobConfig(const JsonObjectReader& reader)
{
    const JsonObjectReader ccrReader = reader.requireObject(QStringLiteral("ccr"));
    ClaudeRoutineCCR ccr;
    ccr.environmentID = ccrReader.requireString(QStringLiteral("environment_id"));
    const QString eventsKey = QStringLiteral("events");
    ccr.events = ccrReader.readObjects<ClaudeRoutineStartEvent>(ccrReader.requireArray(eventsKey), eventsKey,
                                                                readStartEvent);
    ccr.sessionContext = readSessionContext(ccrReader.requireObject(QStringLiteral("session_context")));
    const QString tagsKey = QStringLiteral("tags");
    ccr.tags = ccrReader.stringList(ccrReader.listEmptyWhenAbsent(tagsKey), tagsKey);
    return {std::move(ccr)};
}

// With neither key given, the routine still has a bound device, only a blank one, which differs
// from having no bound_device object.
ClaudeBoundDevice readBoundDevice(const JsonObjectReader& reader)
{
    ClaudeBoundDevice device;
    device.id = reader.optionalString(QStringLiteral("id"));
    device.displayName = reader.optionalString(QStringLiteral("display_name"));
    return device;
}

ClaudeRoutineDerivedState readDerivedState(const JsonObjectReader& reader)
{
    ClaudeRoutineDerivedState state;
    state.prompt = reader.optionalString(QStringLiteral("prompt"));
    state.model = reader.optionalString(QStringLiteral("model"));
    state.permissionMode = reader.optionalString(QStringLiteral("permission_mode"));
    return state;
}

// T appears only in the return type, so the caller must name it, while Read is deduced and may be
// a function or a lambda. Errors thrown by read are not caught here: a record that is present but
// broken fails the routine instead of counting as absent.
template <typename T, typename Read>
std::optional<T> optionalRecord(const JsonObjectReader& reader, const QString& key, Read read)
{
    if (const auto nested = reader.optionalObject(key)) {
        return read(*nested);
    }
    return std::nullopt;
}

} // namespace

// Non-string content does not end the search. Given an assistant event, a user event holding an
// array and a user event holding "Check logs", the first fails the role test, the second has no
// string value, and the third is returned. An empty string counts as found.
std::optional<QString> ClaudeRoutineCCR::firstUserPrompt() const
{
    for (const ClaudeRoutineStartEvent& event : events) {
        if (event.data.message.role != QStringLiteral("user")) {
            continue;
        }
        if (std::optional<QString> text = event.data.message.content.stringValue()) {
            return text;
        }
    }
    return std::nullopt;
}

ClaudeRoutine ClaudeRoutine::read(const JsonObjectReader& reader)
{
    // The identifier has no default constructor, so it must be supplied when the record is
    // created; the other members start from their defaults and are filled below.
    ClaudeRoutine routine{.id = ClaudeRoutineID::read(reader, QStringLiteral("id"))};
    routine.name = reader.requireString(QStringLiteral("name"));
    routine.cronExpression = reader.optionalString(QStringLiteral("cron_expression"));
    routine.runOnceAt = reader.optionalString(QStringLiteral("run_once_at"));
    routine.enabled = reader.requireBool(QStringLiteral("enabled"));
    routine.notifications =
        optionalRecord<ClaudeRoutineNotifications>(reader, QStringLiteral("notifications"), readNotifications);
    const QString connectionsKey = QStringLiteral("mcp_connections");
    routine.mcpConnections = reader.readObjects<ClaudeMCPConnection>(reader.listEmptyWhenAbsent(connectionsKey),
                                                                     connectionsKey, readConnection);
    routine.jobConfig = readJobConfig(reader.requireObject(QStringLiteral("job_config")));
    routine.createdAt = reader.optionalString(QStringLiteral("created_at"));
    routine.updatedAt = reader.optionalString(QStringLiteral("updated_at"));
    routine.createdVia = reader.optionalString(QStringLiteral("created_via"));
    routine.createdKind = reader.optionalString(QStringLiteral("created_kind"));
    routine.boundDevice = optionalRecord<ClaudeBoundDevice>(reader, QStringLiteral("bound_device"), readBoundDevice);
    routine.derivedState =
        optionalRecord<ClaudeRoutineDerivedState>(reader, QStringLiteral("derived_state"), readDerivedState);
    routine.nextRunAt = reader.optionalString(QStringLiteral("next_run_at"));
    routine.lastFiredAt = reader.optionalString(QStringLiteral("last_fired_at"));
    routine.lastRun = optionalRecord<ClaudeRoutineLastRun>(reader, QStringLiteral("last_run"),
                                                           [](const JsonObjectReader& nested) {
                                                               return ClaudeRoutineLastRun::read(nested);
                                                           });
    routine.endedReason = reader.optionalString(QStringLiteral("ended_reason"));
    routine.suspensionReason = reader.optionalString(QStringLiteral("suspension_reason"));
    routine.persistSession = reader.optionalBool(QStringLiteral("persist_session"));
    return routine;
}

JsonReadResult<ClaudeRoutine> ClaudeRoutine::fromJson(const QJsonObject& object)
{
    try {
        return read(JsonObjectReader(object, {}));
    } catch (const JsonReadError& error) {
        return error;
    }
}

// Only enabled and suspensionReason decide; endedReason and the schedule fields are not consulted.
bool ClaudeRoutine::isActive() const
{
    return enabled && (!suspensionReason || suspensionReason->isEmpty());
}

QString ClaudeRoutine::prompt() const
{
    if (derivedState && derivedState->prompt) {
        return *derivedState->prompt;
    }
    // An empty result can mean either an empty first prompt or none at all; callers that need the
    // difference must ask firstUserPrompt.
    return jobConfig.ccr.firstUserPrompt().value_or(QString());
}

std::optional<QUrl> ClaudeRoutine::sourceRepositoryURL() const
{
    for (const ClaudeRoutineSource& source : jobConfig.ccr.sessionContext.sources) {
        if (source.gitRepository) {
            // Returns even when parsing gives nothing. With a scheme-less url first and a
            // well-formed one second, the answer is nothing.
            return parseRoutineUrl(source.gitRepository->url);
        }
    }
    return std::nullopt;
}

// A one-time date that does not parse is not an error: control leaves the block and tries the cron
// expression, then the fixed text.
QString ClaudeRoutine::scheduleDescription(const QLocale& locale, const QTimeZone& zone) const
{
    if (runOnceAt) {
        if (const std::optional<QDateTime> once = ClaudeAPIDate::parse(*runOnceAt)) {
            // Date and time must both come from the converted value, since the zone can change the
            // day: 20:00 UTC seen nine hours ahead is 05:00 on the following day.
            const QDateTime local = once->toTimeZone(zone);
            return QStringLiteral("1回のみ ") + locale.toString(local.date(), QLocale::ShortFormat) + u' '
                   + locale.toString(local.time(), QLocale::ShortFormat);
        }
    }
    if (cronExpression) {
        // The expression is shown as stored, without conversion, so neither the locale nor the
        // zone affects this branch.
        return QStringLiteral("UTC ") + *cronExpression;
    }
    return QStringLiteral("スケジュールなし");
}

// Absent and unparsable text both give nothing; only nextRunAt itself tells the two apart.
std::optional<QDateTime> ClaudeRoutine::nextRunDate() const
{
    return nextRunAt ? ClaudeAPIDate::parse(*nextRunAt) : std::nullopt;
}

std::optional<QDateTime> ClaudeRoutine::lastFiredDate() const
{
    return lastFiredAt ? ClaudeAPIDate::parse(*lastFiredAt) : std::nullopt;
}

// Only presence is tested, so an empty derived model still wins over the configured one. The
// result is nothing when neither place has a model.
std::optional<QString> ClaudeRoutine::model() const
{
    if (derivedState && derivedState->model) {
        return derivedState->model;
    }
    return jobConfig.ccr.sessionContext.model;
}

// Decided separately from the model, so the two answers may come from different places: a derived
// state with a model but no permission mode gives its own model and the job configuration's mode.
std::optional<QString> ClaudeRoutine::permissionMode() const
{
    if (derivedState && derivedState->permissionMode) {
        return derivedState->permissionMode;
    }
    return jobConfig.ccr.sessionContext.permissionMode;
}

} // namespace velmora

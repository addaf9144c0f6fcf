/*
 * Checks how routines, their runs and their events are read from JSON, which error is reported
 * first, and what the derived getters return. Most routine cases start from a fixture, change it
 * at one or more paths with changed(), and pass the result to ClaudeRoutine::fromJson, which
 * returns either the record or a JsonReadError. The changes work on copies, so one fixture object
 * serves many cases. Paths given to changed() write list indexes between dots, while the paths in
 * errors write them in square brackets.
 */
#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineEvent.h"
#include "core/routines/ClaudeRoutineRun.h"

#include "RoutineFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::jsonObject;
using velmora::test::routineFixture;

namespace {

// Undefined stands for a key that is not there, which is different from a key holding null. For a
// required field the first gives KeyNotFound and the second ValueNotFound, so the two must not be
// swapped in the cases below.
const QJsonValue absent = QJsonValue(QJsonValue::Undefined);

/** `value` put at a dotted path ("a.b.2.c": numbers index lists); an undefined value removes the key. */
QJsonValue withValue(const QJsonValue& node, QStringList path, const QJsonValue& value)
{
    // The path is taken by value, so each level removes the first part from its own copy and hands
    // on the rest. It must hold at least one part, since takeFirst may not be called on an empty
    // list.
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = head.toInt();
        // The index must already exist in the list. For "mcp_connections.1.name" this level sees
        // "1", replaces element 1, and passes on "name" for the object inside it.
        array[index] = path.isEmpty() ? value : withValue(array.at(index), path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value.isUndefined()) {
            object.remove(head);
        } else {
            object.insert(head, value);
        }
    } else {
        // A key that is not there yet reads as undefined and turns into an empty object one level
        // down, so objects on the way are created as needed. Lists are not: a number below an
        // absent key would become an object key.
        object.insert(head, withValue(object.value(head), path, value));
    }
    return object;
}

QJsonObject changed(const QJsonObject& base, const char* path, const QJsonValue& value)
{
    // The base is an object, so the outermost call returns an object as well and toObject loses
    // nothing.
    return withValue(base, QString::fromLatin1(path).split(u'.'), value).toObject();
}

// The error a case expects. The description is left out, so its wording can change without
// touching the table.
struct Failure
{
    JsonReadError::Kind kind;
    const char* keyPath;
};

} // namespace

TEST(RoutineRecords, FullRoutineReadsEveryField)
{
    const auto result = ClaudeRoutine::fromJson(routineFixture("routine_full.json"));
    // The std::get in the message runs only when the assertion fails, and then the variant does
    // hold the error.
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutine>(result)) << std::get<JsonReadError>(result).text().toStdString();
    const ClaudeRoutine& routine = std::get<ClaudeRoutine>(result);
    EXPECT_EQ(routine.id.rawValue(), QStringLiteral("trig_01abc"));
    // Notifications, bound device and last run are reached here without a check that they are
    // present, so the fixture has to keep them.
    EXPECT_EQ(routine.notifications->channel.push, true);
    ASSERT_EQ(routine.mcpConnections.size(), 3);
    EXPECT_EQ(routine.mcpConnections.at(0).toolPolicyOverrides.size(), 2);
    // A null entry in the overrides stays in the list as a null value; dropping it would make the
    // size 1.
    EXPECT_TRUE(routine.mcpConnections.at(0).toolPolicyOverrides.at(1).isNull());
    EXPECT_TRUE(routine.mcpConnections.at(2).permittedTools.isEmpty());
    // The session id of a start event is plain text and is not held to the cse_ rule. The one in
    // last_run is checked, and a wrong prefix there makes the whole routine fail.
    EXPECT_EQ(routine.jobConfig.ccr.events.at(0).data.sessionID, QStringLiteral("not-a-cse-id"));
    EXPECT_EQ(routine.jobConfig.ccr.sessionContext.allowedTools, (QList<QString>{QStringLiteral("Bash"), QStringLiteral("Edit")}));
    EXPECT_EQ(routine.boundDevice->displayName, QStringLiteral("Laptop"));
    EXPECT_EQ(routine.lastRun->sessionID->rawValue(), QStringLiteral("cse_last"));
    EXPECT_EQ(routine.persistSession, false);

    // Derived properties.
    EXPECT_TRUE(routine.isActive());
    EXPECT_EQ(routine.prompt(), QStringLiteral("Triage the new issues")); // the object content is skipped
    EXPECT_EQ(routine.sourceRepositoryURL(), QUrl(QStringLiteral("https://github.com/example/repo")));
    EXPECT_EQ(routine.model(), QStringLiteral("claude-sonnet"));
    EXPECT_EQ(routine.permissionMode(), QStringLiteral("acceptEdits"));
    EXPECT_EQ(routine.nextRunDate(), QDateTime(QDate(2026, 2, 1), QTime(3, 0), Qt::UTC));
    // Comparing milliseconds since the epoch tests the instant itself, including the half second,
    // whatever time zone the returned value carries.
    EXPECT_EQ(routine.lastFiredDate()->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 1, 30), QTime(18, 0, 0, 500), Qt::UTC).toMSecsSinceEpoch());
    // The cron text is shown unchanged behind "UTC "; it is not converted to the time zone passed
    // in, as the Tokyo case further down also shows.
    EXPECT_EQ(routine.scheduleDescription(QLocale::c(), QTimeZone::utc()), QStringLiteral("UTC 0 3 * * *"));
}

TEST(RoutineRecords, MinimalRoutineReadsWithEmptyDefaults)
{
    const auto result = ClaudeRoutine::fromJson(routineFixture("routine_minimal.json"));
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutine>(result));
    const ClaudeRoutine& routine = std::get<ClaudeRoutine>(result);
    EXPECT_TRUE(routine.mcpConnections.isEmpty());
    EXPECT_TRUE(routine.jobConfig.ccr.tags.isEmpty());
    EXPECT_TRUE(routine.jobConfig.ccr.sessionContext.sources.isEmpty());
    // Without a prompt the result is an empty string, whereas model and permission mode give no
    // value at all. Callers have to test the two kinds differently.
    EXPECT_EQ(routine.prompt(), QString());
    EXPECT_EQ(routine.scheduleDescription(QLocale::c(), QTimeZone::utc()), QStringLiteral("スケジュールなし"));
    EXPECT_FALSE(routine.isActive());
    EXPECT_EQ(routine.model(), std::nullopt);
    EXPECT_EQ(routine.permissionMode(), std::nullopt);
    EXPECT_EQ(routine.environmentID(), QString());
}

TEST(RoutineRecords, PresenceRulesAndKeyOrderDecideTheError)
{
    using K = JsonReadError::Kind;
    // The unchanged fixture reads without error, so a failure below comes from the change made in
    // that case.
    const QJsonObject full = routineFixture("routine_full.json");
    // For a required field, an absent key gives KeyNotFound, null gives ValueNotFound, a wrong
    // type gives TypeMismatch, and an id with the wrong prefix gives DataCorrupted. Optional
    // fields accept null but still refuse a wrong type. Lists differ: null mcp_connections reads
    // as empty, while null events is an error. Cases with two faults show which field is read
    // first, so reordering the reads changes their result.
    const struct
    {
        QJsonObject json;
        std::optional<Failure> failure;
        const char* what;
    } cases[] = {
        {changed(full, "enabled", 1), Failure{K::TypeMismatch, "enabled"}, "a number is never a flag"},
        {changed(full, "enabled", QJsonValue::Null), Failure{K::ValueNotFound, "enabled"}, "null required flag"},
        {changed(full, "name", absent), Failure{K::KeyNotFound, "name"}, "missing name"},
        {changed(full, "id", QStringLiteral("cse_1")), Failure{K::DataCorrupted, "id"}, "id breaking the rule"},
        {changed(full, "mcp_connections", QJsonValue::Null), std::nullopt, "null list is empty"},
        {changed(full, "mcp_connections.1.name", absent), Failure{K::KeyNotFound, "mcp_connections[1].name"},
         "one bad connection fails the routine"},
        {changed(full, "job_config.ccr.session_context", absent),
         Failure{K::KeyNotFound, "job_config.ccr.session_context"}, "missing session context"},
        {changed(full, "job_config.ccr.events", QJsonValue::Null), Failure{K::ValueNotFound, "job_config.ccr.events"},
         "events are required"},
        {changed(full, "job_config.ccr.tags", QJsonArray{1}), Failure{K::TypeMismatch, "job_config.ccr.tags[0]"},
         "a tag must be text"},
        {changed(full, "job_config.ccr.session_context.sources.1.git_repository.url", absent),
         Failure{K::KeyNotFound, "job_config.ccr.session_context.sources[1].git_repository.url"}, "bad source"},
        {changed(full, "job_config.ccr.events.0.data.message.content", QJsonValue::Null), std::nullopt,
         "null content is the null value"},
        {changed(full, "cron_expression", 5), Failure{K::TypeMismatch, "cron_expression"}, "optional of wrong type"},
        {changed(full, "cron_expression", QJsonValue::Null), std::nullopt, "optional null is none"},
        {changed(full, "persist_session", QStringLiteral("yes")), Failure{K::TypeMismatch, "persist_session"},
         "optional flag of wrong type"},
        {changed(full, "last_run.session_id", QStringLiteral("trig_1")), Failure{K::DataCorrupted, "last_run.session_id"},
         "last run session checked"},
        {changed(full, "last_run.status", absent), Failure{K::KeyNotFound, "last_run.status"}, "last run status"},
        {changed(full, "job_config.ccr.events.0.data.session_id", 12),
         Failure{K::TypeMismatch, "job_config.ccr.events[0].data.session_id"}, "start session id is text"},
        // Start event data reads type, uuid, message, session_id: a broken message is found first.
        {changed(changed(full, "job_config.ccr.events.0.data.session_id", absent), "job_config.ccr.events.0.data.message",
                 absent),
         Failure{K::KeyNotFound, "job_config.ccr.events[0].data.message"}, "message before session_id"},
        // Bound device reads id before display_name.
        {changed(changed(full, "bound_device.id", 1), "bound_device.display_name", 2),
         Failure{K::TypeMismatch, "bound_device.id"}, "id before display name"},
        // The routine's own order: name comes before enabled and job_config.
        {changed(changed(full, "job_config", absent), "name", absent), Failure{K::KeyNotFound, "name"},
         "routine key order"},
    };
    for (const auto& c : cases) {
        const auto result = ClaudeRoutine::fromJson(c.json);
        // No expected failure means the changed JSON must still read, and there is no error to
        // compare.
        if (!c.failure) {
            EXPECT_TRUE(std::holds_alternative<ClaudeRoutine>(result)) << c.what;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<JsonReadError>(result)) << c.what;
        const JsonReadError& error = std::get<JsonReadError>(result);
        EXPECT_EQ(error.kind, c.failure->kind) << c.what;
        // The key path locates the fault from the root: changing "job_config.ccr.tags" to [1] is
        // reported as "job_config.ccr.tags[0]", down to the bad element.
        EXPECT_EQ(error.keyPath, QString::fromLatin1(c.failure->keyPath)) << c.what;
    }
}

TEST(RoutineRecords, DerivedPropertiesFollowTheirFallbacks)
{
    const QJsonObject minimal = routineFixture("routine_minimal.json");
    // std::get throws if the JSON does not read, so a badly built case fails the test instead of
    // comparing an empty routine.
    const auto routineOf = [](const QJsonObject& json) { return std::get<ClaudeRoutine>(ClaudeRoutine::fromJson(json)); };
    // Carries type, uuid, message and session_id, which a start event needs in order to be read;
    // without them the routine would fail before prompt() could be tested.
    const QJsonObject userEvent = jsonObject(
        R"({"data":{"type":"user","uuid":"u","session_id":"s","message":{"role":"user","content":"from event"}}})");

    // An empty derived prompt wins over a user start event.
    QJsonObject json = changed(changed(minimal, "job_config.ccr.events", QJsonArray{userEvent}), "derived_state",
                               jsonObject(R"({"prompt":""})"));
    EXPECT_EQ(routineOf(json).prompt(), QString());
    // Removing the key leaves derived_state as an empty object. The prompt then has no derived
    // value and comes from the event, while the empty string before it was a value and won.
    json = changed(json, "derived_state.prompt", absent);
    EXPECT_EQ(routineOf(json).prompt(), QStringLiteral("from event"));
    // A role other than exactly "user" is not a prompt.
    EXPECT_EQ(routineOf(changed(json, "job_config.ccr.events.0.data.message.role", QStringLiteral("User"))).prompt(), QString());

    // Model and permission mode: the derived state first, then the session context.
    json = changed(changed(minimal, "derived_state", jsonObject(R"({"permission_mode":"plan"})")),
                   "job_config.ccr.session_context", jsonObject(R"({"model":"ctx-model","permission_mode":"ctx"})"));
    EXPECT_EQ(routineOf(json).model(), QStringLiteral("ctx-model"));
    EXPECT_EQ(routineOf(json).permissionMode(), QStringLiteral("plan"));

    // Only the first source with a repository counts, even when its url does not parse.
    json = changed(minimal, "job_config.ccr.session_context",
                   jsonObject(R"({"sources":[{"git_repository":{"url":"ht tp://bad url"}},
                                             {"git_repository":{"url":"https://ok.example/repo"}}]})"));
    // The bad address does not stop the routine from being read, since routineOf would throw in
    // that case. It counts only when the getter turns the text into a URL, and the second source
    // is not tried.
    EXPECT_EQ(routineOf(json).sourceRepositoryURL(), std::nullopt);

    // isActive: enabled and no (or an empty) suspension reason.
    const struct
    {
        bool enabled;
        QJsonValue reason;
        bool active;
    } activity[] = {{true, absent, true}, {true, QStringLiteral(""), true}, {true, QStringLiteral("paused"), false},
                    {false, absent, false}};
    for (const auto& a : activity) {
        // Both inputs are set for each case, so the result does not depend on what the minimal
        // fixture holds for them.
        EXPECT_EQ(routineOf(changed(changed(minimal, "enabled", a.enabled), "suspension_reason", a.reason)).isActive(),
                  a.active);
    }

    // Schedule: a parsable one-time date wins, an unparsable one falls through to the cron text, even "".
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QTimeZone tokyo("Asia/Tokyo");
    json = changed(changed(minimal, "run_once_at", QStringLiteral("2026-03-01T15:30:00Z")), "cron_expression",
                   QStringLiteral("0 9 * * 1"));
    // 15:30 UTC is 00:30 on the next day in Tokyo, nine hours ahead. The changed date shows that
    // the time is converted before day and time are formatted.
    const QDateTime once = QDateTime(QDate(2026, 3, 2), QTime(0, 30), tokyo);
    // The expected text is built with the same locale calls, because the short formats come from
    // locale data that can differ between Qt releases.
    EXPECT_EQ(routineOf(json).scheduleDescription(locale, tokyo),
              QStringLiteral("1回のみ ") + locale.toString(once.date(), QLocale::ShortFormat) + u' '
                  + locale.toString(once.time(), QLocale::ShortFormat));
    // A space instead of "T" and no time zone make this date unreadable, so the cron text is used
    // although run_once_at is present.
    json = changed(json, "run_once_at", QStringLiteral("2026-03-01 15:30"));
    EXPECT_EQ(routineOf(json).scheduleDescription(locale, tokyo), QStringLiteral("UTC 0 9 * * 1"));
    // An empty cron text is still a value: the result is "UTC " with its trailing space, not the
    // text for a routine without a schedule.
    EXPECT_EQ(routineOf(changed(json, "cron_expression", QStringLiteral(""))).scheduleDescription(locale, tokyo),
              QStringLiteral("UTC "));
}

TEST(RunRecords, LastRunAndRunPresenceRules)
{
    // ClaudeRoutineLastRun::read reports a bad field by throwing, unlike the fromJson functions
    // with their variant. The lambda turns that into an empty optional; both returns name the same
    // optional type because the lambda's return type is deduced from them.
    const auto lastRun = [](const char* json) {
        try {
            return std::optional(ClaudeRoutineLastRun::read(JsonObjectReader(jsonObject(json), {})));
        } catch (const JsonReadError&) {
            return std::optional<ClaudeRoutineLastRun>();
        }
    };
    const auto onlyStatus = lastRun(R"({"status":"RUNNING"})");
    ASSERT_TRUE(onlyStatus);
    EXPECT_FALSE(onlyStatus->firedAt || onlyStatus->finishedAt || onlyStatus->sessionID);
    EXPECT_FALSE(lastRun(R"({"session_id":"cse_1"})"));
    // The session id may be left out, but one that is present must keep the cse_ rule, or the
    // whole last run fails.
    EXPECT_FALSE(lastRun(R"({"status":"X","session_id":"sess_1"})"));

    const auto run = ClaudeRoutineRun::fromJson(
        jsonObject(R"({"id":"cse_9","title":"t","status":"completed","created_at":"2026-01-02T03:04:05.678Z"})"));
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutineRun>(run));
    const ClaudeRoutineRun& r = std::get<ClaudeRoutineRun>(run);
    EXPECT_EQ(r.createdDate()->toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(r.webURL(), std::nullopt);

    // Returns an empty path when the run is read, so a case that unexpectedly succeeds shows up as
    // a mismatch with the expected key.
    const auto failureOf = [](const char* json) {
        const auto result = ClaudeRoutineRun::fromJson(jsonObject(json));
        return std::holds_alternative<JsonReadError>(result) ? std::get<JsonReadError>(result).keyPath : QString();
    };
    EXPECT_EQ(failureOf(R"({"id":"cse_9","title":"t","status":"s"})"), QStringLiteral("created_at"));
    EXPECT_EQ(failureOf(R"({"id":"x_9","title":"t","status":"s","created_at":"c"})"), QStringLiteral("id"));
    // Key order: url is read before created_at.
    EXPECT_EQ(failureOf(R"({"id":"cse_9","title":"t","status":"s","url":3})"), QStringLiteral("url"));

    // A copy is edited because r is a const reference into the variant. Both getters work from the
    // text held at the time of the call, so changing createdAt or url afterwards changes their
    // result. A time without a zone gives no date, and text without a scheme gives no URL.
    ClaudeRoutineRun copy = r;
    copy.createdAt = QStringLiteral("2026-01-02T03:04:05");
    EXPECT_EQ(copy.createdDate(), std::nullopt);
    copy.url = QStringLiteral("not a url");
    EXPECT_EQ(copy.webURL(), std::nullopt);
    copy.url = QStringLiteral("https://claude.ai/code/session_1");
    EXPECT_EQ(copy.webURL(), QUrl(QStringLiteral("https://claude.ai/code/session_1")));
}

TEST(RunRecords, EventPresenceRulesAndSequenceNumbers)
{
    const auto read = [](const char* json) { return ClaudeRoutineEvent::fromJson(jsonObject(json)); };
    // The payload key must be there, but null is a valid value for it and is kept as such. The
    // first case in the table below leaves the key out and fails.
    const auto nullPayload =
        read(R"({"payload":null,"event_id":"e","event_type":"t","created_at":"c","sequence_num":3})");
    ASSERT_TRUE(std::holds_alternative<ClaudeRoutineEvent>(nullPayload));
    EXPECT_TRUE(std::get<ClaudeRoutineEvent>(nullPayload).payload.isNull());
    EXPECT_EQ(std::get<ClaudeRoutineEvent>(nullPayload).sequenceNum, 3);
    EXPECT_EQ(std::get<ClaudeRoutineEvent>(nullPayload).source, std::nullopt);

    // A sequence number must be whole and fit in qint64: 3.0 reads as 3, while 3.5, "3" and 1e300
    // fail. 9223372036854775807 is the largest qint64 and must come back exactly; passing it
    // through a double would round it up to 2^63. One more is out of range. The last case has a
    // good number but fails on the type of source.
    const struct
    {
        const char* json;
        std::optional<qint64> sequence; // none: the reading fails
    } cases[] = {
        {R"({"event_id":"e","event_type":"t","created_at":"c","sequence_num":3})", std::nullopt}, // no payload
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":3.5})", std::nullopt},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":3.0})", 3},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":"3"})", std::nullopt},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":9223372036854775807})",
         9223372036854775807LL},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":9223372036854775808})",
         std::nullopt},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":-4})", -4},
        {R"({"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":1e300})", std::nullopt},
        {R"({"source":1,"payload":{},"event_id":"e","event_type":"t","created_at":"c","sequence_num":1})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = read(c.json);
        EXPECT_EQ(std::holds_alternative<ClaudeRoutineEvent>(result), c.sequence.has_value()) << c.json;
        // Both conditions are needed: a read that wrongly failed is already reported above, and
        // std::get would then throw and hide the remaining cases.
        if (c.sequence && std::holds_alternative<ClaudeRoutineEvent>(result)) {
            EXPECT_EQ(std::get<ClaudeRoutineEvent>(result).sequenceNum, *c.sequence) << c.json;
        }
    }
    // Key order: source, payload, then the texts.
    const auto order = read(R"({"source":7,"event_type":1})");
    EXPECT_EQ(std::get<JsonReadError>(order).keyPath, QStringLiteral("source"));
}

/*
 * Checks how a routine run's status, events and optional manual override become a technical
 * outcome, a goal outcome, a parsed result and a tool error count. The tests build events in
 * memory from short JSON payloads and hand them to the static assessment functions, so they share
 * no state and can run in any order. Phrase folding is tested both directly and through the
 * failure-phrase search, because a run that looks technically fine can still miss its goal on the
 * wording of its response. The last test pins the labels and the string forms of the goal
 * outcomes.
 */
#include "core/routines/ClaudeRoutineRunAssessment.h"
#include "core/text/PhraseFolding.h"

#include "RoutineFixtures.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::test::jsonObject;

namespace {

// Events built without a sequence number share the ID "e0" and sequence 0, so pass one where a
// test needs to tell events apart.
ClaudeRoutineEvent event(const char* type, const char* payloadJson, qint64 sequence = 0)
{
    ClaudeRoutineEvent e;
    e.eventID = QStringLiteral("e") + QString::number(sequence);
    e.eventType = QString::fromUtf8(type);
    e.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    e.sequenceNum = sequence;
    // Wrapping the payload as the value of "v" lets a test pass any JSON value, not just an
    // object: "[]" becomes {"v":[]} and the array is then taken back out.
    const QByteArray wrapped = QByteArray("{\"v\":") + payloadJson + '}';
    e.payload = JSONValue::fromJson(jsonObject(wrapped.constData()).value(QStringLiteral("v")));
    return e;
}

using T = ClaudeTechnicalOutcome;
using G = ClaudeGoalOutcome;

} // namespace

// Pins the order of precedence. For the technical outcome, a failed status, a true is_error or a
// failed subtype each outweigh a sign of success. For the goal, an override wins, then a technical
// failure or a strong failure phrase gives NotMet, and the rest is NeedsReview; Met appears only
// through an override.
TEST(RunAssessment, VerdictTable)
{
    const struct
    {
        const char* what;
        // Matched without regard to case, and with or without the routine_run_status_ prefix.
        std::optional<QString> status;
        // Event types and value types are matched strictly: "Result" is not a result event, and
        // is_error counts only as a boolean, not as the text "true".
        QList<ClaudeRoutineEvent> events;
        std::optional<G> override;
        T technical;
        G goal;
    } cases[] = {
        {"nothing", std::nullopt, {}, std::nullopt, T::Unknown, G::NeedsReview},
        {"lower-case completed", QStringLiteral("completed"), {}, std::nullopt, T::Succeeded, G::NeedsReview},
        {"Canceled", QStringLiteral("Canceled"), {}, std::nullopt, T::Failed, G::NotMet},
        {"lower-case full failed status", QStringLiteral("routine_run_status_failed"), {}, std::nullopt, T::Failed,
         G::NotMet},
        {"is_error beats SUCCEEDED", QStringLiteral("SUCCEEDED"),
         {event("result", R"({"is_error":true,"result":"All done"})")}, std::nullopt, T::Failed, G::NotMet},
        {"failed status beats success subtype", QStringLiteral("error"),
         {event("result", R"({"subtype":"success","result":"ok"})")}, std::nullopt, T::Failed, G::NotMet},
        {"failed subtype beats succeeded status", QStringLiteral("DONE"),
         {event("result", R"({"subtype":"Cancelled"})")}, std::nullopt, T::Failed, G::NotMet},
        {"subtype Success", std::nullopt, {event("result", R"({"subtype":"Success","result":"All done"})")},
         std::nullopt, T::Succeeded, G::NeedsReview},
        {"subtype partial", std::nullopt, {event("result", R"({"subtype":"partial"})")}, std::nullopt, T::Unknown,
         G::NeedsReview},
        {"strong phrase in English", std::nullopt,
         {event("result", R"({"subtype":"success","result":"Permission Denied by the server"})")}, std::nullopt,
         T::Succeeded, G::NotMet},
        {"strong phrase in Japanese", std::nullopt, {event("result", R"({"result":"接続に失敗しました"})")},
         std::nullopt, T::Unknown, G::NotMet},
        {"dakuten phrase verbatim", std::nullopt, {event("result", R"({"result":"ファイルを作成できませんでした。"})")},
         std::nullopt, T::Unknown, G::NotMet},
        {"empty response", std::nullopt, {event("result", R"({"result":""})")}, std::nullopt, T::Unknown,
         G::NeedsReview},
        {"override met on a failed run", QStringLiteral("FAILED"), {}, G::Met, T::Failed, G::Met},
        {"override needsReview beats a phrase", std::nullopt, {event("result", R"({"result":"could not"})")},
         G::NeedsReview, T::Unknown, G::NeedsReview},
        {"is_error as text is not an error", std::nullopt, {event("result", R"({"is_error":"true","subtype":"done"})")},
         std::nullopt, T::Unknown, G::NeedsReview},
        {"Result is not a result", QStringLiteral("SUCCESS"), {event("Result", R"({"is_error":true})")},
         std::nullopt, T::Succeeded, G::NeedsReview},
    };
    // EXPECT rather than ASSERT keeps the loop going after a mismatch, and the row's text names
    // the case that failed.
    for (const auto& c : cases) {
        const ClaudeRoutineRunAssessment a = ClaudeRoutineRunAssessment::assess(c.status, c.events, c.override);
        EXPECT_EQ(a.technical, c.technical) << c.what;
        EXPECT_EQ(a.goal, c.goal) << c.what;
    }
}

TEST(RunAssessment, ResultIsTheLastResultEventWithAnObjectPayload)
{
    // The search has to pass over event 4, which has another type, and event 3, whose payload is
    // null, to settle on event 2.
    const QList<ClaudeRoutineEvent> events{
        event("result", R"({"result":"first","num_turns":3.9,"duration_ms":1e300})", 1),
        event("result", R"({"result":"second","num_turns":"3","modelUsage":null,"model_usage":{"x":1}})", 2),
        event("result", "null", 3),
        event("assistant", R"({"result":"not a result"})", 4),
    };
    const auto a = ClaudeRoutineRunAssessment::assess(std::nullopt, events, std::nullopt);
    ASSERT_TRUE(a.result);
    EXPECT_EQ(a.result->response, QStringLiteral("second"));
    // The text "3" is not converted to a number, and the 3.9 of the earlier result is not used in
    // its place.
    EXPECT_EQ(a.result->numberOfTurns, std::nullopt);
    EXPECT_EQ(a.result->modelUsage, JSONValue()); // present and null: the snake-case key is ignored

    const auto first = ClaudeRoutineRunResult::fromEvent(events.at(0));
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(first->numberOfTurns, 3);
    // 1e300 fits no integer type, so the duration is absent rather than clamped.
    EXPECT_EQ(first->durationMS, std::nullopt);
    EXPECT_EQ(first->modelUsage, std::nullopt);
    // The snake-case key is read only when modelUsage is missing altogether.
    EXPECT_EQ(ClaudeRoutineRunResult::fromEvent(event("result", R"({"model_usage":{"x":1}})"))->modelUsage,
              JSONValue::fromJson(jsonObject(R"({"x":1})")));
    EXPECT_FALSE(ClaudeRoutineRunResult::fromEvent(event("result", R"("text")")));
    EXPECT_FALSE(ClaudeRoutineRunResult::fromEvent(event("result", "[]")));
}

TEST(RunAssessment, ToolErrorsCountNonResultEventsHoldingTrue)
{
    // The count is per event, not per flag: the nested flag in the first event, the two flags in
    // the user event and the one in "Result" make 3. The lower-case result event is left out, and
    // false adds nothing. All five share one ID, so events must not be merged by it.
    const QList<ClaudeRoutineEvent> events{
        event("tool_result", R"({"content":[{"x":1},{"is_error":true}]})"),
        event("result", R"({"content":[{"is_error":true}]})"),
        event("tool_result", R"({"is_error":false})"),
        event("user", R"({"message":{"content":[{"type":"tool_result","is_error":true},{"is_error":true}]}})"),
        event("Result", R"({"is_error":true})"),
    };
    EXPECT_EQ(ClaudeRoutineRunAssessment::assess(std::nullopt, events, std::nullopt).toolErrorCount, 3);
}

TEST(RunAssessment, PhraseFoldingIgnoresCaseAndAccentsButKeepsVoicedMarks)
{
    EXPECT_EQ(foldForPhraseSearch(QStringLiteral("Permission DENIED")), QStringLiteral("permission denied"));
    EXPECT_EQ(foldForPhraseSearch(QStringLiteral("Ünable tó")), QStringLiteral("unable to"));
    // Stripping every combining mark after decomposition would turn で into て, and the Japanese
    // phrases would no longer match.
    EXPECT_EQ(foldForPhraseSearch(QStringLiteral("できませんでした")), QStringLiteral("できませんでした"));
    // A decomposed voiced mark recomposes; the half-width form is left as it is.
    EXPECT_EQ(foldForPhraseSearch(QStringLiteral("て\u3099きませんて\u3099した")), QStringLiteral("できませんでした"));
    // The responses go in unfolded, so the search must do the folding itself. "faileds to" shows
    // that the words of a phrase must follow each other exactly, and full-width Latin letters are
    // not treated as their plain forms.
    const struct
    {
        const char* response;
        bool strong;
    } cases[] = {
        {"処理を実行できませんでした", true}, {"権限がありません", true},    {"COULD NOT reach host", true},
        {"Failed To start", true},          {"All done", false},           {"", false},
        {"てきませんてした", false},          {"faileds to", false},          {"ＵＮＡＢＬＥ ＴＯ", false},
        {"Connection Refused.", true},      {"見つかりませんでした", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeRoutineRunAssessment::containsStrongFailureSignal(QString::fromUtf8(c.response)), c.strong)
            << c.response;
    }
}

TEST(RunAssessment, GoalTextsAndStoredForms)
{
    EXPECT_EQ(goalOutcomeLabel(G::Met), QStringLiteral("達成"));
    EXPECT_EQ(goalOutcomeLabel(G::NotMet), QStringLiteral("未達"));
    EXPECT_EQ(goalOutcomeLabel(G::NeedsReview), QStringLiteral("要確認"));
    // Each outcome must survive being written and read back, so a change to one direction needs
    // the same change in the other.
    for (const G goal : {G::Met, G::NotMet, G::NeedsReview}) {
        EXPECT_EQ(goalOutcomeFromString(toString(goal)), goal);
    }
    // Reading is exact: the enumerator's spelling is not a stored form, and an unknown text gives
    // no outcome instead of a default.
    EXPECT_EQ(goalOutcomeFromString(QStringLiteral("NotMet")), std::nullopt);
    EXPECT_EQ(goalOutcomeFromString(QString()), std::nullopt);
}

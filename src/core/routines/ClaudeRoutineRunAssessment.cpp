/*
 * Judges a run from its status text, its events and an optional human decision, giving a technical
 * outcome and a goal outcome. assess picks the last usable result event in the list, passes it
 * with the upper-cased status to technicalVerdict, counts error flags in the other events and then
 * settles the goal. Without a human decision the goal is NotMet or NeedsReview, never Met. The
 * conversion functions supply the outcomes' names and labels.
 */
#include "core/routines/ClaudeRoutineRunAssessment.h"

#include "core/text/PhraseFolding.h"

#include <QStringList>

namespace velmora {

namespace {

// Entries must be upper case: assess upper-cases the status and the lookup is exact, so an entry
// in lower case would never match.
const QStringList& failedStatuses()
{
    static const QStringList set{QStringLiteral("ROUTINE_RUN_STATUS_FAILED"), QStringLiteral("FAILED"),
                                 QStringLiteral("FAILURE"),   QStringLiteral("ERROR"),
                                 QStringLiteral("ERRORED"),   QStringLiteral("CANCELLED"),
                                 QStringLiteral("CANCELED")};
    return set;
}

const QStringList& succeededStatuses()
{
    static const QStringList set{QStringLiteral("ROUTINE_RUN_STATUS_SUCCEEDED"), QStringLiteral("SUCCEEDED"),
                                 QStringLiteral("SUCCESS"), QStringLiteral("COMPLETED"), QStringLiteral("DONE")};
    return set;
}

// Entries must be lower case, because technicalVerdict lowers the subtype first. Whole strings are
// compared, so a longer subtype that merely starts with "error" does not match.
const QStringList& failedSubtypes()
{
    static const QStringList set{QStringLiteral("error"), QStringLiteral("failed"), QStringLiteral("failure"),
                                 QStringLiteral("cancelled"), QStringLiteral("canceled")};
    return set;
}

const QStringList& succeededSubtypes()
{
    static const QStringList set{QStringLiteral("success"), QStringLiteral("succeeded"),
                                 QStringLiteral("completed")};
    return set;
}

// The search runs on folded text, so each phrase must be written in the form that
// foldForPhraseSearch produces. Phrases match as substrings, anywhere in the response.
const QStringList& strongFailurePhrases()
{
    static const QStringList phrases{
        QStringLiteral("できませんでした"), QStringLiteral("実行できません"),   QStringLiteral("作成できません"),
        QStringLiteral("取得できません"),   QStringLiteral("接続できません"),   QStringLiteral("接続に失敗"),
        QStringLiteral("権限がありません"), QStringLiteral("見つかりませんでした"), QStringLiteral("connection refused"),
        QStringLiteral("permission denied"), QStringLiteral("authentication failed"), QStringLiteral("could not"),
        QStringLiteral("unable to"),        QStringLiteral("failed to"),        QStringLiteral("not connected")};
    return phrases;
}

// Expects an upper-cased status. Failure tests come before success tests, so conflicting signals
// give Failed: status "SUCCEEDED" with isError set fails at the first test, and with subtype
// "error" at the third. An empty status without a result matches nothing and gives Unknown.
ClaudeTechnicalOutcome technicalVerdict(const QString& status, const std::optional<ClaudeRoutineRunResult>& result)
{
    const std::optional<QString> subtype =
        result && result->subtype ? std::optional<QString>(result->subtype->toLower()) : std::nullopt;
    if (result && result->isError) {
        return ClaudeTechnicalOutcome::Failed;
    }
    if (failedStatuses().contains(status)) {
        return ClaudeTechnicalOutcome::Failed;
    }
    if (subtype && failedSubtypes().contains(*subtype)) {
        return ClaudeTechnicalOutcome::Failed;
    }
    if (succeededStatuses().contains(status)) {
        return ClaudeTechnicalOutcome::Succeeded;
    }
    if (subtype && succeededSubtypes().contains(*subtype)) {
        return ClaudeTechnicalOutcome::Succeeded;
    }
    return ClaudeTechnicalOutcome::Unknown;
}

} // namespace

QString toString(ClaudeTechnicalOutcome outcome)
{
    switch (outcome) {
    case ClaudeTechnicalOutcome::Succeeded:
        return QStringLiteral("succeeded");
    case ClaudeTechnicalOutcome::Failed:
        return QStringLiteral("failed");
    case ClaudeTechnicalOutcome::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(ClaudeGoalOutcome outcome)
{
    switch (outcome) {
    case ClaudeGoalOutcome::Met:
        return QStringLiteral("met");
    case ClaudeGoalOutcome::NotMet:
        return QStringLiteral("notMet");
    case ClaudeGoalOutcome::NeedsReview:
        break;
    }
    return QStringLiteral("needsReview");
}

// Compares against toString, so the accepted names follow that function. Matching is
// case-sensitive: "notMet" is found and "notmet" is not. A new enum value must also be added to
// this list.
std::optional<ClaudeGoalOutcome> goalOutcomeFromString(const QString& text)
{
    for (const ClaudeGoalOutcome outcome :
         {ClaudeGoalOutcome::Met, ClaudeGoalOutcome::NotMet, ClaudeGoalOutcome::NeedsReview}) {
        if (text == toString(outcome)) {
            return outcome;
        }
    }
    return std::nullopt;
}

// Display text only; goalOutcomeFromString does not accept these labels.
QString goalOutcomeLabel(ClaudeGoalOutcome outcome)
{
    switch (outcome) {
    case ClaudeGoalOutcome::Met:
        return QStringLiteral("達成");
    case ClaudeGoalOutcome::NotMet:
        return QStringLiteral("未達");
    case ClaudeGoalOutcome::NeedsReview:
        break;
    }
    return QStringLiteral("要確認");
}

// A result event with an object payload gives a result even when every member is missing: isError
// is then false and the optional fields hold nothing. assess stops its search at such an event
// too.
std::optional<ClaudeRoutineRunResult> ClaudeRoutineRunResult::fromEvent(const ClaudeRoutineEvent& event)
{
    if (event.eventType != QStringLiteral("result")) {
        return std::nullopt;
    }
    if (!event.payload.isObject()) {
        return std::nullopt;
    }
    const auto member = [&event](const char* key) {
        // A missing member becomes a default JSONValue, so the typed getters below need no
        // separate presence test.
        return event.payload.member(QString::fromLatin1(key)).value_or(JSONValue());
    };
    ClaudeRoutineRunResult result;
    result.isError = member("is_error").boolValue().value_or(false);
    result.subtype = member("subtype").stringValue();
    result.numberOfTurns = member("num_turns").intValue();
    result.durationMS = member("duration_ms").intValue();
    result.response = member("result").stringValue();
    // "modelUsage" wins whenever the key exists, even holding null.
    result.modelUsage = event.payload.member(QStringLiteral("modelUsage"));
    if (!result.modelUsage) {
        result.modelUsage = event.payload.member(QStringLiteral("model_usage"));
    }
    return result;
}

ClaudeRoutineRunAssessment ClaudeRoutineRunAssessment::assess(const std::optional<QString>& lastRunStatus,
                                                              const QList<ClaudeRoutineEvent>& events,
                                                              std::optional<ClaudeGoalOutcome> humanOverride)
{
    ClaudeRoutineRunAssessment assessment;
    // Walks from the back and stops at the first event that yields a result: with usable results
    // at positions 2 and 5, the one at 5 is taken. List order alone counts, as sequenceNum is not
    // consulted, so callers must pass the events oldest first.
    for (auto it = events.crbegin(); it != events.crend() && !assessment.result; ++it) {
        assessment.result = ClaudeRoutineRunResult::fromEvent(*it);
    }
    // A missing status becomes an empty string, which is in neither status list, leaving the
    // verdict to the result event.
    const QString status = lastRunStatus.value_or(QString()).toUpper();
    assessment.technical = technicalVerdict(status, assessment.result);

    const QString isErrorKey = QStringLiteral("is_error");
    for (const ClaudeRoutineEvent& event : events) {
        // Result events are skipped because their flag already counts through isError. Each other
        // event adds at most one, however many flags its payload holds.
        if (event.eventType != QStringLiteral("result") && event.payload.containsTrue(isErrorKey)) {
            ++assessment.toolErrorCount;
        }
    }

    // The human decision replaces the goal alone. A failed run overridden as Met keeps technical
    // at Failed and its toolErrorCount.
    if (humanOverride) {
        assessment.goal = *humanOverride;
    } else if (assessment.technical == ClaudeTechnicalOutcome::Failed) {
        assessment.goal = ClaudeGoalOutcome::NotMet;
    } else if (!assessment.result || !assessment.result->response) {
        // There is no response text to examine, and technical success by itself does not show that
        // the goal was met.
        assessment.goal = ClaudeGoalOutcome::NeedsReview;
    } else if (containsStrongFailureSignal(*assessment.result->response)) {
        assessment.goal = ClaudeGoalOutcome::NotMet;
    } else {
        // Finding no failure phrase is not taken as proof of success, so the decision is left to a
        // person.
        assessment.goal = ClaudeGoalOutcome::NeedsReview;
    }
    return assessment;
}

bool ClaudeRoutineRunAssessment::containsStrongFailureSignal(const QString& response)
{
    if (response.isEmpty()) {
        return false;
    }
    // Both sides must be in the same form for the plain substring test. A folded text holding
    // "failed to start" matches the phrase "failed to" and ends the loop.
    const QString folded = foldForPhraseSearch(response);
    for (const QString& phrase : strongFailurePhrases()) {
        if (folded.contains(phrase)) {
            return true;
        }
    }
    return false;
}

} // namespace velmora

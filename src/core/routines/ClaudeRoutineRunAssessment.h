#pragma once

#include "core/routines/ClaudeRoutineEvent.h"
#include "core/routines/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

enum class ClaudeTechnicalOutcome { Succeeded, Failed, Unknown };
enum class ClaudeGoalOutcome { Met, NotMet, NeedsReview };

/** "succeeded", "failed", "unknown". */
QString toString(ClaudeTechnicalOutcome outcome);
/** "met", "notMet", "needsReview": also the stored form of a goal override. */
QString toString(ClaudeGoalOutcome outcome);
/** Only the exact raw texts; any other text (another letter case included) gives none. */
std::optional<ClaudeGoalOutcome> goalOutcomeFromString(const QString& text);
/** "達成", "未達", "要確認". */
QString goalOutcomeLabel(ClaudeGoalOutcome outcome);

/** The final result of a run, read from one event. */
struct ClaudeRoutineRunResult
{
    bool isError = false;
    std::optional<QString> subtype{};
    std::optional<qint64> numberOfTurns{};
    std::optional<qint64> durationMS{};
    std::optional<QString> response{};
    std::optional<JSONValue> modelUsage{};

    /** None unless the event type is exactly "result" and the payload is an object. */
    static std::optional<ClaudeRoutineRunResult> fromEvent(const ClaudeRoutineEvent& event);
    bool operator==(const ClaudeRoutineRunResult&) const = default;
};

/** The judgement of one run: technical verdict, goal verdict, tool errors and the final result. */
struct ClaudeRoutineRunAssessment
{
    ClaudeTechnicalOutcome technical = ClaudeTechnicalOutcome::Unknown;
    ClaudeGoalOutcome goal = ClaudeGoalOutcome::NeedsReview;
    int toolErrorCount = 0;
    std::optional<ClaudeRoutineRunResult> result{};

    /**
     * Judges a run from its last-run status and its events (ascending sequence numbers). The goal is met
     * only through `humanOverride`; otherwise a failed run, or a response with a strong failure phrase, is
     * not met, and everything else needs review.
     */
    static ClaudeRoutineRunAssessment assess(const std::optional<QString>& lastRunStatus,
                                             const QList<ClaudeRoutineEvent>& events,
                                             std::optional<ClaudeGoalOutcome> humanOverride);
    /** Whether the folded `response` holds one of the fixed failure phrases. */
    static bool containsStrongFailureSignal(const QString& response);

    bool operator==(const ClaudeRoutineRunAssessment&) const = default;
};

} // namespace velmora

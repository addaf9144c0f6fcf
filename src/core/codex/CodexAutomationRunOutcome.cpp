/*
 * Gives the outcomes of an automation run their stored texts, their Japanese labels and a ranking
 * by severity. The list of all outcomes is what the lookup from text searches, so a new outcome
 * has to be added there as well as to both switches.
 */
#include "core/codex/CodexAutomationRunOutcome.h"

#include "core/text/EnumText.h"

namespace velmora {

const QList<CodexAutomationRunOutcome>& allCodexAutomationRunOutcomes()
{
    static const QList<CodexAutomationRunOutcome> all{
        CodexAutomationRunOutcome::Success, CodexAutomationRunOutcome::PendingReview,
        CodexAutomationRunOutcome::Failure, CodexAutomationRunOutcome::Unknown};
    return all;
}

QString toString(CodexAutomationRunOutcome outcome)
{
    switch (outcome) {
    case CodexAutomationRunOutcome::Success:
        return QStringLiteral("success");
    case CodexAutomationRunOutcome::PendingReview:
        return QStringLiteral("pendingReview");
    case CodexAutomationRunOutcome::Failure:
        return QStringLiteral("failure");
    case CodexAutomationRunOutcome::Unknown:
        // Leaves the switch so that Unknown and a value outside the enum share the final return.
        // With no default case, compilers can warn about an enumerator that is not handled.
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<CodexAutomationRunOutcome> codexAutomationRunOutcomeFromString(const QString& text)
{
    return enumFromString(allCodexAutomationRunOutcomes(), text);
}

QString label(CodexAutomationRunOutcome outcome)
{
    switch (outcome) {
    case CodexAutomationRunOutcome::Success:
        return QStringLiteral("成功");
    case CodexAutomationRunOutcome::PendingReview:
        return QStringLiteral("確認待ち");
    case CodexAutomationRunOutcome::Failure:
        return QStringLiteral("失敗");
    case CodexAutomationRunOutcome::Unknown:
        break;
    }
    return QStringLiteral("不明");
}

std::optional<CodexAutomationRunOutcome> worstOutcome(const QList<CodexAutomationRunOutcome>& outcomes)
{
    // This order is not the declaration order: Unknown ranks above PendingReview, since a run
    // without a known result may have failed. A list of Success, PendingReview and Unknown
    // therefore gives Unknown.
    static constexpr CodexAutomationRunOutcome worstFirst[] = {
        CodexAutomationRunOutcome::Failure,
        CodexAutomationRunOutcome::Unknown,
        CodexAutomationRunOutcome::PendingReview,
        CodexAutomationRunOutcome::Success,
    };
    for (const CodexAutomationRunOutcome candidate : worstFirst) {
        if (outcomes.contains(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace velmora

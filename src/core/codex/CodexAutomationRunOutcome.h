#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** How one run of a Codex automation ended; stored and compared as its case name. */
enum class CodexAutomationRunOutcome { Success, PendingReview, Failure, Unknown };

/** Every outcome in declaration order. */
const QList<CodexAutomationRunOutcome>& allCodexAutomationRunOutcomes();

/** The case name: "success", "pendingReview", "failure", "unknown". */
QString toString(CodexAutomationRunOutcome outcome);
/** The outcome for a case name; case-sensitive, nothing for any other text. */
std::optional<CodexAutomationRunOutcome> codexAutomationRunOutcomeFromString(const QString& text);

/** The Japanese display text. */
QString label(CodexAutomationRunOutcome outcome);

/** The worst outcome of a list (failure, then unknown, then pending review, then success); nothing when empty. */
std::optional<CodexAutomationRunOutcome> worstOutcome(const QList<CodexAutomationRunOutcome>& outcomes);

} // namespace velmora

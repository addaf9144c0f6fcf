#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** The user's Claude subscription plan and the monthly agent credit it carries; stored as the case name. */
enum class ClaudeAgentCreditPlan {
    Pro,
    Max5x,
    Max20x,
    TeamStandard,
    TeamPremium,
    EnterpriseUsage,
    EnterprisePremium
};

/** All plans in declaration order. */
const QList<ClaudeAgentCreditPlan>& allClaudeAgentCreditPlans();

QString toString(ClaudeAgentCreditPlan plan);
/** Exact, case-sensitive stored texts only; nothing for anything else. */
std::optional<ClaudeAgentCreditPlan> claudeAgentCreditPlanFromString(const QString& text);

QString label(ClaudeAgentCreditPlan plan);
/** Monthly credit in US dollars. */
double monthlyCreditUSD(ClaudeAgentCreditPlan plan);

} // namespace velmora

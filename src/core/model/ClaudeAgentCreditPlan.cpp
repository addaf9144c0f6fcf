/*
 * Answers all questions about the plans from one table that holds the stored name, label and
 * monthly credit of each. Lookups by plan go through infoOf, while parsing searches the stored
 * names and the list of plans is copied from the rows.
 */
#include "core/model/ClaudeAgentCreditPlan.h"

namespace velmora {

namespace {

struct PlanInfo
{
    ClaudeAgentCreditPlan plan;
    const char16_t* stored;
    const char16_t* label;
    double monthlyCreditUSD;
};

// Keep the rows in the enum's declaration order, because allClaudeAgentCreditPlans takes its order
// from here. Changing a stored name makes values saved under the old one unreadable.
constexpr PlanInfo kPlans[] = {
    {ClaudeAgentCreditPlan::Pro, u"pro", u"Pro", 20},
    {ClaudeAgentCreditPlan::Max5x, u"max5x", u"Max 5x", 100},
    {ClaudeAgentCreditPlan::Max20x, u"max20x", u"Max 20x", 200},
    {ClaudeAgentCreditPlan::TeamStandard, u"teamStandard", u"Team Standard", 20},
    {ClaudeAgentCreditPlan::TeamPremium, u"teamPremium", u"Team Premium", 100},
    {ClaudeAgentCreditPlan::EnterpriseUsage, u"enterpriseUsage", u"Enterprise usage", 20},
    {ClaudeAgentCreditPlan::EnterprisePremium, u"enterprisePremium", u"Enterprise premium", 200},
};

const PlanInfo& infoOf(ClaudeAgentCreditPlan plan)
{
    for (const PlanInfo& info : kPlans) {
        if (info.plan == plan) {
            return info;
        }
    }
    // A plan without a row is treated as the first row, Pro, so a new enumerator needs its own row
    // or it reports a credit of 20.
    return kPlans[0];
}

} // namespace

const QList<ClaudeAgentCreditPlan>& allClaudeAgentCreditPlans()
{
    static const QList<ClaudeAgentCreditPlan> plans = [] {
        QList<ClaudeAgentCreditPlan> list;
        for (const PlanInfo& info : kPlans) {
            list.append(info.plan);
        }
        return list;
    }();
    return plans;
}

QString toString(ClaudeAgentCreditPlan plan)
{
    return QString::fromUtf16(infoOf(plan).stored);
}

std::optional<ClaudeAgentCreditPlan> claudeAgentCreditPlanFromString(const QString& text)
{
    for (const PlanInfo& info : kPlans) {
        if (text == QStringView(info.stored)) {
            return info.plan;
        }
    }
    return std::nullopt;
}

QString label(ClaudeAgentCreditPlan plan)
{
    return QString::fromUtf16(infoOf(plan).label);
}

double monthlyCreditUSD(ClaudeAgentCreditPlan plan)
{
    return infoOf(plan).monthlyCreditUSD;
}

} // namespace velmora

/*
 * Checks the text forms of the enums that are stored or shown: job types, permissions, triggers,
 * runtime kinds, credit plans and service states. One shared helper walks a list of values,
 * encodes each, decodes it again and tries altered spellings that must be refused. The order of
 * each list is part of what is checked, because the collected texts are compared with an ordered
 * list. Labels, titles, credits and sort positions are checked beside the codec they belong to.
 */
#include "core/model/AIRuntimeKind.h"
#include "core/model/ClaudeAgentCreditPlan.h"
#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/launchd/ServiceStatus.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Every value's text round-trips, the texts are exactly the expected ones in list order, and near misses
// (other letter case, surrounding blanks, empty) do not decode.
template <typename E, typename ToText, typename FromText>
void expectStrictCodec(const QList<E>& values, ToText toText, FromText fromText, const QStringList& expected)
{
    // Collected in list order and compared at the end, so a missing, extra or reordered value
    // fails even when each text round-trips.
    QStringList texts;
    for (E value : values) {
        texts.append(toText(value));
        EXPECT_EQ(fromText(toText(value)), value) << toText(value).toStdString();
        // This relies on each text containing a lower case letter; a text without one would equal
        // its upper case form and decode.
        EXPECT_EQ(fromText(toText(value).toUpper()), std::nullopt) << toText(value).toStdString();
        EXPECT_EQ(fromText(u' ' + toText(value)), std::nullopt) << toText(value).toStdString();
        // Changes the first letter alone, max5x to Max5x, which catches a decoder that accepts
        // display-style capitals.
        const QString capitalised = toText(value).left(1).toUpper() + toText(value).mid(1);
        EXPECT_EQ(fromText(capitalised), std::nullopt) << capitalised.toStdString();
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(fromText(QString()), std::nullopt);
    EXPECT_EQ(fromText(QStringLiteral("nonsense")), std::nullopt);
}

} // namespace

TEST(RecordCodec, JobTypeListsPromptKindsFirstAndDecodesStrictly)
{
    // toString has an overload for each enum, so its bare name cannot be deduced as a template
    // argument; the lambda picks the overload. The decoders have distinct names and can be passed
    // directly.
    expectStrictCodec(
        allJobTypes(), [](CronJob::JobType t) { return toString(t); }, jobTypeFromString,
        {QStringLiteral("claudePrompt"), QStringLiteral("codexPrompt"), QStringLiteral("command")});
    // isPrompt must agree with the two prompt kinds that come first in the list.
    EXPECT_TRUE(isPrompt(CronJob::JobType::ClaudePrompt));
    EXPECT_TRUE(isPrompt(CronJob::JobType::CodexPrompt));
    EXPECT_FALSE(isPrompt(CronJob::JobType::Command));
}

TEST(RecordCodec, ExecutionPermissionDecodesStrictly)
{
    expectStrictCodec(
        allExecutionPermissions(), [](CronJob::ExecutionPermission p) { return toString(p); },
        executionPermissionFromString, {QStringLiteral("restricted"), QStringLiteral("unrestricted")});
}

TEST(RecordCodec, ExecutionTriggerDecodesStrictly)
{
    expectStrictCodec(
        allExecutionTriggers(), [](ExecutionLog::ExecutionTrigger t) { return toString(t); },
        executionTriggerFromString, {QStringLiteral("scheduled"), QStringLiteral("manual"), QStringLiteral("cli")});
}

TEST(RecordCodec, RuntimeKindDecodesStrictlyWithLabelsAndOrder)
{
    expectStrictCodec(
        allAIRuntimeKinds(), [](AIRuntimeKind k) { return toString(k); }, aiRuntimeKindFromString,
        {QStringLiteral("claude"), QStringLiteral("hermes"), QStringLiteral("codex"), QStringLiteral("bash")});
    EXPECT_EQ(label(AIRuntimeKind::Bash), QStringLiteral("Bash/command"));
    // Sort positions count from zero in the order listed above: claude 0, hermes 1, codex 2.
    EXPECT_EQ(sortOrder(AIRuntimeKind::Codex), 2);
}

TEST(RecordCodec, CreditPlanDecodesStrictlyWithLabelsAndCredit)
{
    expectStrictCodec(
        allClaudeAgentCreditPlans(), [](ClaudeAgentCreditPlan p) { return toString(p); },
        claudeAgentCreditPlanFromString,
        {QStringLiteral("pro"), QStringLiteral("max5x"), QStringLiteral("max20x"), QStringLiteral("teamStandard"),
         QStringLiteral("teamPremium"), QStringLiteral("enterpriseUsage"), QStringLiteral("enterprisePremium")});
    // Only the last letter differs, a near miss that the helper does not produce, since it alters
    // the whole text or the first letter.
    EXPECT_EQ(claudeAgentCreditPlanFromString(QStringLiteral("max5X")), std::nullopt);

    // Both lists are gathered in plan order, so entries at the same index belong together: the
    // second plan is labelled Max 5x and has a credit of 100.
    QStringList labels;
    QList<double> credits;
    for (ClaudeAgentCreditPlan plan : allClaudeAgentCreditPlans()) {
        labels.append(label(plan));
        credits.append(monthlyCreditUSD(plan));
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Pro"), QStringLiteral("Max 5x"), QStringLiteral("Max 20x"),
                                   QStringLiteral("Team Standard"), QStringLiteral("Team Premium"),
                                   QStringLiteral("Enterprise usage"), QStringLiteral("Enterprise premium")}));
    EXPECT_EQ(credits, (QList<double>{20, 100, 200, 20, 100, 20, 200}));
}

TEST(RecordCodec, ServiceStateDecodesStrictlyWithTitles)
{
    expectStrictCodec(
        allServiceStates(), [](ServiceStatus::State s) { return toString(s); }, serviceStateFromString,
        {QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("waiting"), QStringLiteral("failed"),
         QStringLiteral("external"), QStringLiteral("unknown")});
    // Titles are Japanese display texts, separate from the stored texts above, and follow the same
    // state order.
    QStringList titles;
    for (ServiceStatus::State state : allServiceStates()) {
        titles.append(title(state));
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("実行中"), QStringLiteral("停止中"),
                                   QStringLiteral("読み込み済み / 待機中"), QStringLiteral("失敗"),
                                   QStringLiteral("ほかのプロセスがポートを使用中"), QStringLiteral("利用不可")}));
}

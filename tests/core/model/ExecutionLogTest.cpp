/*
 * Covers the run record: what create fills in, how applyAIUsage copies a usage snapshot into it,
 * and what equality takes into account. Each test starts from the same fresh run and, where usage
 * matters, applies a snapshot together with a fallback runtime kind. The snapshot's own kind takes
 * precedence over the fallback, and the resulting kind decides whether the claude columns are
 * written besides the ai ones.
 */
#include "core/model/ExecutionLog.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A run that has started but not ended: the finish time, exit code and usage are still absent.
ExecutionLog freshRun()
{
    return ExecutionLog::create(QStringLiteral("RUN"), QStringLiteral("JOB"), ExecutionLog::ExecutionTrigger::Manual,
                                QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
}

// Every count has a different value, so a count copied into the wrong column shows up as a
// mismatch. No runtime is set here, which leaves the choice to the fallback unless a test fills it
// in.
AIUsageSnapshot usage()
{
    AIUsageSnapshot snapshot;
    snapshot.totalCostUSD = 0.25;
    snapshot.inputTokens = 10;
    snapshot.outputTokens = 20;
    snapshot.cacheCreationInputTokens = 3;
    snapshot.cacheReadInputTokens = 4;
    snapshot.reasoningOutputTokens = 7;
    snapshot.sessionId = QStringLiteral("session-1");
    return snapshot;
}

} // namespace

TEST(ExecutionLog, CreateSetsGivenFieldsAndLeavesTheRestAbsent)
{
    const ExecutionLog run = freshRun();
    // Built field by field without create, so the comparison also catches a field that create sets
    // by mistake.
    ExecutionLog expected;
    expected.id = QStringLiteral("RUN");
    expected.jobId = QStringLiteral("JOB");
    expected.trigger = ExecutionLog::ExecutionTrigger::Manual;
    expected.startedAt = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    EXPECT_EQ(run, expected);
    EXPECT_EQ(run.finishedAt, std::nullopt);
    EXPECT_EQ(run.exitCode, std::nullopt);
    EXPECT_EQ(run.executionRuntime, std::nullopt);
    EXPECT_EQ(run.aiTotalTokens, std::nullopt);
}

TEST(ExecutionLog, ApplyUsageWithClaudeFallbackFillsBothColumnSets)
{
    ExecutionLog run = freshRun();
    // The snapshot carries no kind, so the Claude fallback becomes the run's kind and the claude
    // columns are filled as well.
    run.applyAIUsage(usage(), AIRuntimeKind::Claude);

    EXPECT_EQ(run.executionRuntime, AIRuntimeKind::Claude);
    EXPECT_EQ(run.aiTotalCostUSD, 0.25);
    EXPECT_EQ(run.aiInputTokens, 10);
    EXPECT_EQ(run.aiOutputTokens, 20);
    EXPECT_EQ(run.aiCacheCreationInputTokens, 3);
    EXPECT_EQ(run.aiCacheReadInputTokens, 4);
    EXPECT_EQ(run.aiReasoningOutputTokens, 7);
    // Input, output and both cache counts are added: 10 + 20 + 3 + 4 = 37. The 7 reasoning tokens
    // are stored but left out.
    EXPECT_EQ(run.aiTotalTokens, 37) << "reasoning tokens are not part of the total";
    EXPECT_EQ(run.aiSessionId, QStringLiteral("session-1"));
    EXPECT_EQ(run.claudeTotalCostUSD, 0.25);
    EXPECT_EQ(run.claudeInputTokens, 10);
    EXPECT_EQ(run.claudeOutputTokens, 20);
    EXPECT_EQ(run.claudeCacheCreationInputTokens, 3);
    EXPECT_EQ(run.claudeCacheReadInputTokens, 4);
    EXPECT_EQ(run.claudeSessionId, QStringLiteral("session-1"));
}

TEST(ExecutionLog, ApplyUsageLeavesOlderColumnsAloneForOtherKinds)
{
    struct Case
    {
        const char* name;
        std::optional<AIRuntimeKind> snapshotKind;
        std::optional<AIRuntimeKind> fallback;
        std::optional<AIRuntimeKind> expectedKind;
    };
    const Case cases[] = {
        {"bash fallback", std::nullopt, AIRuntimeKind::Bash, AIRuntimeKind::Bash},
        {"snapshot kind wins over a claude fallback", AIRuntimeKind::Hermes, AIRuntimeKind::Claude,
         AIRuntimeKind::Hermes},
        {"no kind at all", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutionLog run = freshRun();
        // Values already in the claude columns make an unwanted write visible: 999 must not become
        // 10, nor be cleared.
        run.claudeInputTokens = 999;
        run.claudeSessionId = QStringLiteral("earlier");
        AIUsageSnapshot snapshot = usage();
        snapshot.runtime = c.snapshotKind;
        run.applyAIUsage(snapshot, c.fallback);

        EXPECT_EQ(run.executionRuntime, c.expectedKind);
        EXPECT_EQ(run.aiInputTokens, 10);
        EXPECT_EQ(run.aiSessionId, QStringLiteral("session-1"));
        EXPECT_EQ(run.claudeInputTokens, 999);
        EXPECT_EQ(run.claudeSessionId, QStringLiteral("earlier"));
        // The snapshot does carry a cost of 0.25, so absence here shows that it went to the ai
        // column alone.
        EXPECT_EQ(run.claudeTotalCostUSD, std::nullopt);
    }
}

TEST(ExecutionLog, ApplyUsageStoresZeroCountsAndTheToolsOwnTotal)
{
    ExecutionLog run = freshRun();
    AIUsageSnapshot snapshot;
    snapshot.runtime = AIRuntimeKind::Codex;
    snapshot.inputTokens = 5;
    // A total given by the snapshot replaces the sum: the counts would add up to 5, but 100 is
    // stored.
    snapshot.totalTokensOverride = 100;
    run.applyAIUsage(snapshot, AIRuntimeKind::Claude);

    EXPECT_EQ(run.executionRuntime, AIRuntimeKind::Codex);
    EXPECT_EQ(run.aiTotalTokens, 100);
    EXPECT_EQ(run.aiOutputTokens, 0) << "counts are always present, zero included";
    EXPECT_EQ(run.aiTotalCostUSD, std::nullopt);
    EXPECT_EQ(run.aiSessionId, std::nullopt);
}

TEST(ExecutionLog, EqualityCoversUsageFields)
{
    const ExecutionLog a = freshRun();
    ExecutionLog b = a;
    EXPECT_EQ(a, b);
    b.aiTotalCostUSD = 0.5;
    EXPECT_NE(a, b);
    // Copied from a, not from b, so the output text is the single difference being tested.
    ExecutionLog withOutput = a;
    withOutput.stdout = QStringLiteral("printed");
    EXPECT_NE(a, withOutput) << "a summary without outputs differs from the full record";
}

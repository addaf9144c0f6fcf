/*
 * Derives totals and per-runtime lists from one day's counters. Both lists walk the known runtimes
 * rather than the hashes, so their starting order is fixed and a runtime missing from a hash
 * counts as zero. They differ in filter and order: one ranks by tokens for reading, the other
 * keeps its order for stacking.
 */
#include "core/present/charts/DailyAIUsageBucket.h"

#include "core/usage/AIUsageSnapshot.h"

#include <algorithm>

namespace velmora {

namespace {

RuntimeTokenBreakdownEntry entryOf(const DailyAIUsageBucket& bucket, AIRuntimeKind kind)
{
    return {.kind = kind,
            .tokens = bucket.tokensByRuntime.value(kind, 0),
            .runs = bucket.runsByRuntime.value(kind, 0),
            .costUSD = bucket.costByRuntime.value(kind, 0.0)};
}

} // namespace

qint64 DailyAIUsageBucket::totalTokens() const
{
    return saturatingAdd(saturatingAdd(inputTokens, outputTokens),
                         saturatingAdd(cacheCreationInputTokens, cacheReadInputTokens));
}

QList<RuntimeTokenBreakdownEntry> DailyAIUsageBucket::runtimeEntries() const
{
    QList<RuntimeTokenBreakdownEntry> entries;
    for (AIRuntimeKind kind : allAIRuntimeKinds()) {
        const RuntimeTokenBreakdownEntry entry = entryOf(*this, kind);
        // A runtime with runs or cost but no tokens is still listed.
        if (entry.tokens > 0 || entry.runs > 0 || entry.costUSD > 0) {
            entries.append(entry);
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.tokens != b.tokens) {
            return a.tokens > b.tokens;
        }
        // Reached only on equal tokens: with 500, 900 and 500, the 900 leads and display order
        // settles the other two.
        return sortOrder(a.kind) < sortOrder(b.kind);
    });
    return entries;
}

QList<RuntimeTokenBreakdownEntry> DailyAIUsageBucket::stackedRuntimeEntries() const
{
    QList<RuntimeTokenBreakdownEntry> entries;
    for (AIRuntimeKind kind : allAIRuntimeKinds()) {
        const RuntimeTokenBreakdownEntry entry = entryOf(*this, kind);
        // Tokens alone decide here, as they give a segment its height.
        if (entry.tokens > 0) {
            entries.append(entry);
        }
    }
    return entries;
}

} // namespace velmora

/*
 * Adds up one bucket's tokens and turns its per-runtime maps into entry lists. Both lists walk
 * allAIRuntimeKinds(), so a kind missing there is left out; one ranks runtimes by tokens, the
 * other keeps a fixed order.
 */
#include "core/DailyAIUsageBucket.h"

#include "core/AIUsageSnapshot.h"

#include <algorithm>

namespace velmora {

qint64 DailyAIUsageBucket::totalTokens() const
{
    // Plain + could overflow qint64, which is undefined behaviour in C++, so each addition goes
    // through saturatingAdd.
    return saturatingAdd(saturatingAdd(inputTokens, outputTokens),
                         saturatingAdd(cacheCreationInputTokens, cacheReadInputTokens));
}

QList<RuntimeTokenBreakdownEntry> DailyAIUsageBucket::runtimeEntries() const
{
    QList<RuntimeTokenBreakdownEntry> entries;
    for (AIRuntimeKind kind : allAIRuntimeKinds()) {
        const RuntimeTokenBreakdownEntry entry{.kind = kind,
                                               .tokens = tokensByRuntime.value(kind, 0),
                                               .runs = runsByRuntime.value(kind, 0),
                                               .costUSD = costByRuntime.value(kind, 0.0)};
        // Runs or cost alone are enough for an entry here, unlike in stackedRuntimeEntries().
        if (entry.tokens > 0 || entry.runs > 0 || entry.costUSD > 0) {
            entries.append(entry);
        }
    }
    // Claude with 100 tokens, Codex with 300 and Bash with 2 runs but no tokens come out as Codex,
    // Claude, Bash.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.tokens != b.tokens) {
            return a.tokens > b.tokens;
        }
        return sortOrder(a.kind) < sortOrder(b.kind);
    });
    return entries;
}

// Entries stay in list order whatever the counts: the same numbers give Claude, Codex, and Bash
// drops out for lack of tokens.
QList<RuntimeTokenBreakdownEntry> DailyAIUsageBucket::stackedRuntimeEntries() const
{
    QList<RuntimeTokenBreakdownEntry> entries;
    for (AIRuntimeKind kind : allAIRuntimeKinds()) {
        const qint64 tokens = tokensByRuntime.value(kind, 0);
        if (tokens > 0) {
            entries.append(RuntimeTokenBreakdownEntry{.kind = kind,
                                                      .tokens = tokens,
                                                      .runs = runsByRuntime.value(kind, 0),
                                                      .costUSD = costByRuntime.value(kind, 0.0)});
        }
    }
    return entries;
}

} // namespace velmora

#pragma once

#include "core/model/AIRuntimeKind.h"

#include <QDateTime>
#include <QHash>
#include <QList>

namespace velmora {

/** One runtime's share of a day's AI usage. */
struct RuntimeTokenBreakdownEntry
{
    AIRuntimeKind kind = AIRuntimeKind::Claude;
    qint64 tokens = 0;
    qint64 runs = 0;
    double costUSD = 0;

    bool operator==(const RuntimeTokenBreakdownEntry&) const = default;
};

/** One day of AI usage as the daily usage bars show it; `index` is the day's hover key. */
struct DailyAIUsageBucket
{
    int index = 0;
    /** The day's start in the zone the buckets were made for; labels show its own calendar date. */
    QDateTime date;
    double costUSD = 0;
    qint64 runs = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheCreationInputTokens = 0;
    qint64 cacheReadInputTokens = 0;
    QHash<AIRuntimeKind, qint64> tokensByRuntime;
    QHash<AIRuntimeKind, qint64> runsByRuntime;
    QHash<AIRuntimeKind, double> costByRuntime;

    /** The four token counts added up, held at the int64 limit. */
    qint64 totalTokens() const;

    /** Every runtime with tokens, runs or cost, most tokens first, ties in the runtimes' display order. */
    QList<RuntimeTokenBreakdownEntry> runtimeEntries() const;

    /** The bar's segments from top to bottom: runtimes with tokens, in declaration order. */
    QList<RuntimeTokenBreakdownEntry> stackedRuntimeEntries() const;

    bool operator==(const DailyAIUsageBucket&) const = default;
};

} // namespace velmora

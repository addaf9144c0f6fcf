#pragma once

#include "core/model/AIRuntimeKind.h"

#include <QString>

#include <optional>

namespace velmora {

/** Cost, token counts, session and final answer read from one run's output. */
struct AIUsageSnapshot
{
    std::optional<AIRuntimeKind> runtime;
    std::optional<double> totalCostUSD;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheCreationInputTokens = 0;
    qint64 cacheReadInputTokens = 0;
    qint64 reasoningOutputTokens = 0;
    std::optional<qint64> totalTokensOverride;
    std::optional<QString> sessionId;
    std::optional<QString> resultText;

    /** The tool's own total when it gave one, else the four counts (reasoning excluded), saturating. */
    qint64 totalTokens() const;

    bool operator==(const AIUsageSnapshot&) const = default;
};

/** a + b, held at the int64 limits instead of overflowing. */
qint64 saturatingAdd(qint64 a, qint64 b);

} // namespace velmora

/*
 * Keeps token totals from wrapping around when counts are summed.
 */
#include "core/usage/AIUsageSnapshot.h"

#include <limits>

namespace velmora {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Addition overflows only when both operands have the same sign, so the sign of b alone
        // picks the limit.
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

qint64 AIUsageSnapshot::totalTokens() const
{
    if (totalTokensOverride) {
        return *totalTokensOverride;
    }
    return saturatingAdd(saturatingAdd(inputTokens, outputTokens),
                         saturatingAdd(cacheCreationInputTokens, cacheReadInputTokens));
}

} // namespace velmora

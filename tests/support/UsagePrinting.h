/*
 * Writes an AI usage snapshot to a stream as one line in braces, printing the word none for each
 * absent optional so that it can't be mistaken for zero or for empty text.
 */
#pragma once

#include "core/usage/AIUsageSnapshot.h"

#include <ostream>
#include <string>

namespace velmora {

/** Lets GoogleTest show a snapshot field by field when a comparison fails. */
inline void PrintTo(const AIUsageSnapshot& s, std::ostream* os)
{
    // Serves the two optional strings; one that is present but empty prints nothing after its
    // equals sign.
    const auto text = [](const std::optional<QString>& value) { return value ? value->toStdString() : "none"; };
    *os << "{runtime=" << (s.runtime ? toString(*s.runtime).toStdString() : "none")
        << " cost=" << (s.totalCostUSD ? std::to_string(*s.totalCostUSD) : "none") << " in=" << s.inputTokens
        << " out=" << s.outputTokens << " cacheWrite=" << s.cacheCreationInputTokens
        << " cacheRead=" << s.cacheReadInputTokens << " reasoning=" << s.reasoningOutputTokens
        << " override=" << (s.totalTokensOverride ? std::to_string(*s.totalTokensOverride) : "none")
        << " session=" << text(s.sessionId) << " result=" << text(s.resultText) << "}";
}

} // namespace velmora

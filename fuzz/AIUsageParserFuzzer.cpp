// Feeds arbitrary output to the usage parser: no input may crash it, hang it or grow memory without bound.
#include "core/usage/AIUsageParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks the hint, so every format is tried with and without one.
    std::optional<velmora::AIRuntimeKind> hint;
    const auto& kinds = velmora::allAIRuntimeKinds();
    if (data[0] < kinds.size()) {
        hint = kinds[data[0]];
    }
    const QString output =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::optional<velmora::AIUsageSnapshot> usage = velmora::AIUsageParser::parse(output, hint);
    const QString shown = velmora::AIUsageParser::displayOutput(output, usage);
    if (usage) {
        (void)usage->totalTokens();
        if (shown != output && (!usage->resultText || shown != *usage->resultText)) {
            std::abort();
        }
    }
    return 0;
}

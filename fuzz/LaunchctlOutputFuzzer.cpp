// Feeds arbitrary answers of launchctl's print and print-disabled to their readers: any input ends in a
// value or a ServiceError, and an integer read back is one the field really says.
#include "core/launchd/LaunchctlOutput.h"
#include "core/launchd/ServiceError.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first byte splits a label off the front; the rest is the output.
    const size_t labelSize = std::min<size_t>(data[0] % 32, size - 1);
    const QString label = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(labelSize));
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data + 1 + labelSize),
                                             static_cast<qsizetype>(size - 1 - labelSize));
    for (const QString& key : {QStringLiteral("path"), QStringLiteral("pid"), QStringLiteral("last exit code"), label}) {
        const std::optional<QString> value = velmora::LaunchctlOutput::field(key, output);
        const std::optional<qint64> number = velmora::LaunchctlOutput::integer(key, output);
        if (number && (!value || value->toLongLong() != *number)) {
            std::abort();
        }
    }
    try {
        (void)velmora::LaunchctlOutput::disabledOverride(label, 0, output);
    } catch (const velmora::ServiceError&) {
    }
    return 0;
}

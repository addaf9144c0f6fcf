// Feeds arbitrary lsof answers to the listener reader: it either refuses with a ServiceError or returns
// distinct positive pids in ascending order.
#include "core/launchd/LaunchctlOutput.h"
#include "core/launchd/ServiceError.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int status = data[0] % 4;
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const QList<qint32> pids = velmora::LaunchctlOutput::listenerPIDs(8080, status, output);
        for (qsizetype i = 0; i < pids.size(); ++i) {
            if (pids[i] <= 0 || (i > 0 && pids[i - 1] >= pids[i])) {
                std::abort();
            }
        }
        if (!pids.isEmpty() && status != 0) {
            std::abort();
        }
    } catch (const velmora::ServiceError&) {
    }
    return 0;
}

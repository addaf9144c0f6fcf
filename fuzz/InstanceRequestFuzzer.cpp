// Feeds arbitrary bytes, as one connection's unread input, to the reader of the one-instance socket's
// request lines: only whole lines that are the request count, nothing past a line that is too long is
// read, and the bytes taken end at a line's end.
#include "platform/linux/LocalSocketSingleInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView pending(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LocalSocketSingleInstance::Requests requests = LocalSocketSingleInstance::readRequestLines(pending);
    if (requests.consumed < 0 || requests.consumed > pending.size()
        || (requests.consumed > 0 && pending.at(requests.consumed - 1) != '\n')) {
        std::abort();
    }
    // Count again line by line over what was taken: every line is short, and the requests are exactly those lines.
    int reopen = 0;
    qsizetype start = 0;
    while (start < requests.consumed) {
        const qsizetype end = pending.indexOf('\n', start) + 1;
        if (end <= start || end - start > 256) {
            std::abort();
        }
        reopen += pending.sliced(start, end - start).trimmed() == QByteArrayView("reopen") ? 1 : 0;
        start = end;
    }
    const QByteArrayView rest = pending.sliced(requests.consumed);
    const qsizetype nextLine = rest.indexOf('\n');
    const bool restTooLong = (nextLine < 0 ? rest.size() : nextLine + 1) > 256;
    if (reopen != requests.reopen || requests.overlong != restTooLong
        || (!requests.overlong && nextLine >= 0)) {
        std::abort();
    }
    return 0;
}

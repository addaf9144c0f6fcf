// Feeds arbitrary text to the log and command presentation functions.
#include "core/text/CommandPresentation.h"
#include "core/text/LogPresentation.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString readable = velmora::LogPresentation::readable(text);
    for (QChar c : readable) {
        // Nothing below U+0020 survives but tab, line feed and carriage return.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            std::abort();
        }
    }
    if (readable.size() > text.size()) {
        std::abort();
    }
    (void)velmora::LogPresentation::byteCount(text);

    if (velmora::CommandPresentation::summary(text).isEmpty()) {
        std::abort();
    }
    return 0;
}

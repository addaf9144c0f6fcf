// Feeds arbitrary bytes to the property-list reader (XML and binary): nothing may crash or hang it, and
// whatever it accepts must write out deterministically and read back to the same written form.
#include "core/launchd/PlistCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    velmora::Plist plist;
    try {
        plist = velmora::readPlist(bytes);
    } catch (const velmora::PlistError&) {
        return 0;
    }
    const std::string written = velmora::writePlistXml(plist);
    try {
        if (velmora::writePlistXml(velmora::readPlist(written)) != written) {
            std::abort();
        }
    } catch (const velmora::PlistError&) {
        std::abort();
    }
    return 0;
}

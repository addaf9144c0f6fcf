/*
 * Accepts or refuses a label byte by byte: 255 bytes is the longest that passes, and a character
 * outside ASCII fails at its first UTF-8 byte.
 */
#include "core/launchd/LaunchdLabel.h"

namespace velmora {

bool isValidLaunchdLabel(std::string_view label)
{
    if (label.empty() || label.size() >= 256) {
        return false;
    }
    for (const char c : label) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                             || c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

} // namespace velmora

#pragma once

#include <string>
#include <string_view>

namespace velmora {

/**
 * The bytes as valid UTF-8: every maximal invalid subsequence becomes one U+FFFD (so a character cut at
 * the end of a window gives one replacement, not one per byte). Valid input comes back unchanged.
 */
std::string repairUtf8(std::string_view bytes);

/** True when the bytes are valid UTF-8 (no surrogates, no overlong forms). */
bool isValidUtf8(std::string_view bytes);

} // namespace velmora

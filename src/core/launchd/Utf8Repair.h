#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

/**
 * The bytes as valid UTF-8: every maximal invalid subsequence becomes one U+FFFD (so a character cut at
 * the end of a window gives one replacement, not one per byte). Valid input comes back unchanged.
 */
std::string repairUtf8(std::string_view bytes);

/** Appends the code point's UTF-8 bytes; the caller has checked that it is a scalar value. */
void appendUtf8(std::string& out, std::uint32_t codePoint);

/** True when the bytes are valid UTF-8 (no surrogates, no overlong forms). */
bool isValidUtf8(std::string_view bytes);

} // namespace velmora

/*
 * Checks UTF-8 byte by byte, repairs it, and encodes single code points. Both repairUtf8 and
 * isValidUtf8 walk the input with validSequence, which judges one position; the first replaces a
 * bad stretch and goes on, the second stops there. The reported lengths are at least 1, so both
 * loops end.
 */
#include "core/launchd/Utf8Repair.h"

namespace velmora {

namespace {

/**
 * Length of the valid sequence starting at i, or 0 with `consumed` set to the length of the maximal
 * subpart (at least 1) that must become one U+FFFD.
 */
std::size_t validSequence(std::string_view s, std::size_t i, std::size_t& consumed)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        return 1;
    }
    std::size_t need = 0;
    // These bounds apply to the second byte only; later bytes may be anything from 80 to BF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, so they fall through to the last branch
    // with stray continuation bytes and F5 upward.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2;
        // A lower second byte would encode a value below U+0800, which fits in two bytes.
        lo = 0xA0;
    } else if (b0 >= 0xE1 && b0 <= 0xEC) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2;
        // ED followed by A0 or more would encode a surrogate.
        hi = 0x9F;
    } else if (b0 >= 0xEE && b0 <= 0xEF) {
        need = 2;
    } else if (b0 == 0xF0) {
        need = 3;
        // A lower second byte would encode a value below U+10000, which fits in three bytes.
        lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3;
        // F4 followed by 90 or more would pass U+10FFFF.
        hi = 0x8F;
    } else {
        consumed = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= s.size()) {
            // If the input ends after E2 82, k is 2 here, so both bytes become one replacement.
            consumed = k;
            return 0;
        }
        const unsigned char b = byte(i + k);
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            // The offending byte is not counted, because it may start the next sequence: E2 41
            // gives one replacement and then the letter A.
            consumed = k;
            return 0;
        }
    }
    return need + 1;
}

} // namespace

std::string repairUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = validSequence(bytes, i, consumed);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            i += consumed;
        }
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // The ranges pick the shortest form. U+20AC takes the three-byte branch and gives E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = validSequence(bytes, i, consumed);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace velmora

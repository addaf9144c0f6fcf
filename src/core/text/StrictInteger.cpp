/*
 * Parses by hand so that each malformed or overflowing text ends in nullopt rather than a partial
 * number.
 */
#include "core/text/StrictInteger.h"

#include <limits>

namespace velmora {

std::optional<qint64> parseStrictInt64(QStringView text, bool allowPlusSign)
{
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || (allowPlusSign && text.front() == u'+'))) {
        negative = text.front() == u'-';
        pos = 1;
    }
    // Reached by an empty text and by a lone sign.
    if (pos == text.size()) {
        return std::nullopt;
    }
    // Accumulate towards the negative side, which holds one more value than the positive one.
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // "42" runs 0, -4, -42 and is negated at the end.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - u'0', &value)) {
            return std::nullopt;
        }
    }
    if (negative) {
        return value;
    }
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == std::numeric_limits<qint64>::min()) {
        return std::nullopt;
    }
    return -value;
}

} // namespace velmora

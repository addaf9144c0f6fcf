#pragma once

#include <QStringView>

#include <optional>

namespace velmora {

/**
 * Reads a whole text as a signed 64-bit integer: an optional sign, then one or more ASCII digits and
 * nothing else (no blanks, no grouping). Anything else, or a value outside the range, gives nothing.
 */
std::optional<qint64> parseStrictInt64(QStringView text, bool allowPlusSign = true);

} // namespace velmora

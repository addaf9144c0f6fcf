#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace velmora {

/**
 * Reads the routine API's timestamps: "YYYY-MM-DDTHH:MM:SS", an optional fraction, then "Z" or "±HH:MM".
 * A missing zone, a bare date, impossible fields and every looser form give nothing.
 */
class ClaudeAPIDate
{
public:
    /** The instant in UTC, or nothing. */
    static std::optional<QDateTime> parse(QStringView text);
};

} // namespace velmora

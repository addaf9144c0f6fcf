#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace velmora {

/**
 * The source of "now" and of the zone the user's wall clock is read in, for stores and timers, so tests can
 * move time and pick the zone by hand. Stores hand both to the pure schedule and text functions.
 */
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    /** Always a valid zone. */
    virtual QTimeZone timeZone() const = 0;
};

} // namespace velmora

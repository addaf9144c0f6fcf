#pragma once

#include <QDateTime>

namespace velmora {

/** The source of "now" for stores and timers, so tests can move time by hand. */
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

} // namespace velmora

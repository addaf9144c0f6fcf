#pragma once

#include <chrono>
#include <functional>

namespace velmora {

/**
 * A timer that calls back once after a delay. Arming replaces whatever was armed before, so there is
 * never more than one deadline per timer. Production uses PreciseTimer; tests hand in timers they fire
 * by hand, so nothing they check depends on how fast the machine is.
 */
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void cancel() = 0;
};

} // namespace velmora

#pragma once

#include <chrono>
#include <functional>

namespace velmora {

/**
 * The scheduler's one one-shot timer. Arming replaces whatever was armed before, so there is never more
 * than one deadline. Tests hand in a timer they fire by hand.
 */
class SchedulerTimer
{
public:
    virtual ~SchedulerTimer() = default;
    virtual void arm(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void cancel() = 0;
};

} // namespace velmora

#pragma once

#include "services/jobs/SchedulerTimer.h"

#include <optional>

namespace velmora::test {

/** A scheduler timer the test fires by hand; remembers the armed delay. */
class FakeSchedulerTimer final : public SchedulerTimer
{
public:
    void arm(std::chrono::milliseconds delay, std::function<void()> onTimeout) override
    {
        armedDelay = delay;
        m_onTimeout = std::move(onTimeout);
        ++armCount;
    }
    void cancel() override
    {
        armedDelay.reset();
        m_onTimeout = nullptr;
    }
    /** Fires the armed deadline once, as the real single-shot timer would. */
    bool fire()
    {
        if (!m_onTimeout) {
            return false;
        }
        auto onTimeout = std::move(m_onTimeout);
        m_onTimeout = nullptr;
        armedDelay.reset();
        onTimeout();
        return true;
    }

    std::optional<std::chrono::milliseconds> armedDelay;
    int armCount = 0;

private:
    std::function<void()> m_onTimeout;
};

} // namespace velmora::test

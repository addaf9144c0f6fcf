#pragma once

#include "services/shell/OneShotTimer.h"

#include <QTimer>

namespace velmora {

/**
 * A single-shot precise QTimer: a coarse one may fire up to 5 % of its interval late, which is minutes
 * on a long delay. Runs on the monotonic clock, which stands still during suspend like the schedule does.
 */
class PreciseTimer final : public OneShotTimer
{
public:
    PreciseTimer();

    void arm(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    void cancel() override;

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

} // namespace velmora

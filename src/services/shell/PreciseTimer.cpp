/*
 * Holds one callback beside a single-shot timer: arming swaps the callback and restarts the
 * countdown, cancelling clears both.
 */
#include "services/shell/PreciseTimer.h"

namespace velmora {

PreciseTimer::PreciseTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_onTimeout) {
            m_onTimeout();
        }
    });
}

void PreciseTimer::arm(std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    m_timer.stop();
    m_onTimeout = std::move(onTimeout);
    m_timer.start(delay);
}

void PreciseTimer::cancel()
{
    m_timer.stop();
    // Dropping the callback also frees what it captured.
    m_onTimeout = nullptr;
}

} // namespace velmora

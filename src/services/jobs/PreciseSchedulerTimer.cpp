/*
 * Wraps a single-shot QTimer whose one permanent connection calls whichever callback was armed
 * last.
 */
#include "services/jobs/PreciseSchedulerTimer.h"

namespace velmora {

PreciseSchedulerTimer::PreciseSchedulerTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_onTimeout) {
            m_onTimeout();
        }
    });
}

void PreciseSchedulerTimer::arm(std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    m_timer.stop();
    // The timer is stopped before the callback is swapped.
    m_onTimeout = std::move(onTimeout);
    m_timer.start(delay);
}

void PreciseSchedulerTimer::cancel()
{
    m_timer.stop();
    // Clearing the callback also releases whatever it captured.
    m_onTimeout = nullptr;
}

} // namespace velmora

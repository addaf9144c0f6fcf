/*
 * Settles racing run outcomes with two flags under one mutex.
 */
#include "services/jobs/ProcessCompletionState.h"

namespace velmora {

bool ProcessCompletionState::markCompleted()
{
    std::lock_guard guard(m_lock);
    if (m_completed) {
        return false;
    }
    m_completed = true;
    return true;
}

bool ProcessCompletionState::markTimedOut()
{
    std::lock_guard guard(m_lock);
    if (m_completed) {
        return false;
    }
    // Completion stays unmarked here, so the first markCompleted() after a time-out still returns
    // true.
    m_timedOut = true;
    return true;
}

bool ProcessCompletionState::didTimeOut() const
{
    std::lock_guard guard(m_lock);
    return m_timedOut;
}

} // namespace velmora

#pragma once

#include <mutex>

namespace velmora {

/**
 * Decides the one outcome of a run when its end, its time limit and a launch failure race: whichever
 * marks first wins, and a limit reached after completion does nothing.
 */
class ProcessCompletionState
{
public:
    /** False when the run was already completed; otherwise marks it and gives true. */
    bool markCompleted();
    /** False when the run was already completed; otherwise records the time-out and gives true. */
    bool markTimedOut();
    bool didTimeOut() const;

private:
    mutable std::mutex m_lock;
    bool m_completed = false;
    bool m_timedOut = false;
};

} // namespace velmora

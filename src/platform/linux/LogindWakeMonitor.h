#pragma once

#include "platform/WakeMonitor.h"

namespace velmora {

/**
 * Listens for logind's PrepareForSleep(false) on the system bus. Without a system bus or logind
 * (containers, CI) it simply never signals; there is no polling fallback.
 */
class LogindWakeMonitor final : public WakeMonitor
{
    Q_OBJECT

public:
    explicit LogindWakeMonitor(QObject* parent = nullptr);

    /** Whether the subscription to logind's signal is in place. */
    bool isListening() const { return m_listening; }

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    bool m_listening = false;
};

} // namespace velmora

/*
 * Subscribes to logind's sleep signal once, at construction, and turns its second half into
 * didWake.
 */
#include "platform/linux/LogindWakeMonitor.h"

#include <QDBusConnection>

namespace velmora {

LogindWakeMonitor::LogindWakeMonitor(QObject* parent)
    : WakeMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    // QDBusConnection::connect only takes a slot signature, not a function pointer.
    m_listening = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                              SLOT(onPrepareForSleep(bool)));
}

void LogindWakeMonitor::onPrepareForSleep(bool sleeping)
{
    // logind sends this signal twice for each sleep: true before suspending and false after
    // resuming, so true is ignored.
    if (!sleeping) {
        emit didWake();
    }
}

} // namespace velmora

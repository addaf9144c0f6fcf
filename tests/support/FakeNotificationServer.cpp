/*
 * Puts a recording notification server on a real D-Bus bus, so that clients reach it by the usual
 * service name and path. The constructor connects, exports the object and then claims the name;
 * the destructor undoes this in reverse.
 */
#include "support/FakeNotificationServer.h"

#include <QDBusError>

#include <gtest/gtest.h>

#include <atomic>

namespace velmora::test {

namespace {

// Qt shares connections of the same name within a process, so each server needs a name of its own.
QString nextFakeNotificationServerName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("fake-notification-server-%1").arg(counter.fetch_add(1));
}

QDBusConnection connectFakeNotificationServer(const QString& name, const QString& address)
{
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                             : QDBusConnection::connectToBus(address, name);
}

} // namespace

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& /*icon*/,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int timeout)
{
    calls.append({appName, replacesId, summary, body, actions, hints, timeout});
    // Ids count up from 1, so none is 0, which means "replaces nothing" in replacesId. A replacing
    // call gets a new id as well.
    return static_cast<uint>(calls.size());
}

NotificationServerOnBus::NotificationServerOnBus(const QStringList& capabilities, const QString& address)
    : connectionName(nextFakeNotificationServerName())
    , connection(connectFakeNotificationServer(connectionName, address))
    , server(capabilities)
{
    EXPECT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
    EXPECT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                          QDBusConnection::ExportAllSlots));
    // Claimed last, so a client that sees the name finds the object. Another owner of the name
    // makes the test fail here.
    EXPECT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

NotificationServerOnBus::~NotificationServerOnBus()
{
    connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(connectionName);
}

} // namespace velmora::test

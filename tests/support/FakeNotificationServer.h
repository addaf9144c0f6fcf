#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velmora::test {

/** A notification server that records every Notify call. */
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationServer(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }

    struct Call
    {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public slots:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    QStringList m_capabilities;
};

/**
 * A FakeNotificationServer owning org.freedesktop.Notifications on a connection of its own, to the
 * session bus or to the bus at `address`, until destroyed.
 */
struct NotificationServerOnBus
{
    explicit NotificationServerOnBus(const QStringList& capabilities, const QString& address = {});
    ~NotificationServerOnBus();
    NotificationServerOnBus(const NotificationServerOnBus&) = delete;
    NotificationServerOnBus& operator=(const NotificationServerOnBus&) = delete;

    QString connectionName;
    QDBusConnection connection;
    FakeNotificationServer server;
};

} // namespace velmora::test

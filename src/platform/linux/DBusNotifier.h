#pragma once

#include "platform/Notifier.h"

#include <QObject>
#include <QString>

#include <memory>

class OrgFreedesktopNotificationsInterface;

namespace velmora {

/**
 * Desktop notifications over org.freedesktop.Notifications on the session bus. Posts from other threads
 * are handed to the thread this object lives on, so all D-Bus traffic of posting happens there,
 * asynchronously. Every status check opens a session connection of its own, on whichever thread asks, to
 * the bus a fresh start would find now; posting looks again while it has no connection.
 */
class DBusNotifier final : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit DBusNotifier(QObject* parent = nullptr);
    ~DBusNotifier() override;

    AuthorizationStatus authorizationStatus() override;
    void requestAuthorization() override;
    void post(const QString& title, const QString& body) override;

signals:
    /** The answer of the last requestAuthorization(). */
    void authorizationChecked(velmora::Notifier::AuthorizationStatus status);

private:
    static AuthorizationStatus checkStatus();
    void checkOnOwnThread();
    void postOnOwnThread(const QString& title, const QString& body);
    bool connectIfNeeded();
    void send(const QString& title, const QString& body, bool markup);

    const QString m_connectionName;
    std::unique_ptr<OrgFreedesktopNotificationsInterface> m_interface;
};

} // namespace velmora

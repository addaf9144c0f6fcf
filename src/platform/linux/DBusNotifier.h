#pragma once

#include "platform/Notifier.h"

#include <QObject>

class OrgFreedesktopNotificationsInterface;

namespace velmora {

/**
 * Desktop notifications over org.freedesktop.Notifications on the session bus. Posts from other threads
 * are handed to the thread this object lives on, so all D-Bus traffic happens there, asynchronously.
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
    void postOnOwnThread(const QString& title, const QString& body);
    void send(const QString& title, const QString& body, bool markup);

    OrgFreedesktopNotificationsInterface* m_interface = nullptr;
};

} // namespace velmora

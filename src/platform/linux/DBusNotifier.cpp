#include "platform/linux/DBusNotifier.h"

#include "notifications_interface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QtConcurrent>

namespace velmora {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DBusNotifier::DBusNotifier(QObject* parent)
    : QObject(parent)
    , m_interface(new OrgFreedesktopNotificationsInterface(serviceName, objectPath, QDBusConnection::sessionBus(), this))
{
}

DBusNotifier::~DBusNotifier() = default;

Notifier::AuthorizationStatus DBusNotifier::authorizationStatus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return AuthorizationStatus::NotDetermined;
    }
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(serviceName);
    if (!owned.isValid()) {
        return AuthorizationStatus::NotDetermined;
    }
    return owned.value() ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
}

void DBusNotifier::requestAuthorization()
{
    // There is no permission dialog on the freedesktop side; the request re-checks the status off the
    // caller's thread and reports it.
    auto* watcher = new QFutureWatcher<AuthorizationStatus>(this);
    connect(watcher, &QFutureWatcher<AuthorizationStatus>::finished, this, [this, watcher] {
        emit authorizationChecked(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([this] { return authorizationStatus(); }));
}

void DBusNotifier::post(const QString& title, const QString& body)
{
    QMetaObject::invokeMethod(
        this, [this, title, body] { postOnOwnThread(title, body); }, Qt::QueuedConnection);
}

void DBusNotifier::postOnOwnThread(const QString& title, const QString& body)
{
    if (!m_interface->connection().isConnected()) {
        return;
    }
    // The server decides whether it renders markup; a job name holding "<" or "&" must show as typed.
    auto* watcher = new QDBusPendingCallWatcher(m_interface->GetCapabilities(), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, title, body](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QStringList> reply = *call;
        const bool markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        send(title, body, markup);
        call->deleteLater();
    });
}

void DBusNotifier::send(const QString& title, const QString& body, bool markup)
{
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
    // replaces_id 0: every failure is a notification of its own.
    m_interface->Notify(QStringLiteral("Velmora"), 0, QString(), title, markup ? body.toHtmlEscaped() : body, {},
                        hints, -1);
}

} // namespace velmora

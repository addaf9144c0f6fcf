#include "platform/linux/DBusNotifier.h"

#include "notifications_interface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString notifierServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString notifierObjectPath = QStringLiteral("/org/freedesktop/Notifications");
// A check waits at most this long for the bus to answer; the settings sheet shows its spinner meanwhile.
constexpr int notifierCheckTimeoutMs = 5000;

QString nextNotifierConnectionName(const char* purpose)
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("velmora-notifier-%1-%2").arg(QLatin1String(purpose)).arg(counter.fetch_add(1));
}

// libdbus settles the session bus's address once per process: started without DBUS_SESSION_BUS_ADDRESS
// before the user's bus is up, it keeps to X11 autolaunch and never finds the bus that comes up later. So
// every connection looks the address up as a fresh start would: the variable, else the user's bus socket
// in the runtime folder, tested as libdbus tests it. Autolaunch is left out: where no bus runs for the
// display it starts one, which a check must not do.
QString notifierSessionBusAddress()
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty() || !qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        return address;
    }
    const QByteArray socket = qgetenv("XDG_RUNTIME_DIR") + "/bus";
    struct stat found = {};
    if (::lstat(socket.constData(), &found) != 0 || found.st_uid != ::getuid() || !S_ISSOCK(found.st_mode)) {
        return {};
    }
    // Escaped for the address the way libdbus writes it; "~" is not among the bytes it leaves as they are.
    return QStringLiteral("unix:path=") + QString::fromLatin1(socket.toPercentEncoding("/\\*", "~"));
}

/** A connection named `name` to the session bus as it is found now; not connected when there is none. */
QDBusConnection connectNotifierSessionBus(const QString& name)
{
    const QString address = notifierSessionBusAddress();
    return address.isEmpty() ? QDBusConnection(name) : QDBusConnection::connectToBus(address, name);
}

} // namespace

DBusNotifier::DBusNotifier(QObject* parent)
    : QObject(parent)
    , m_connectionName(nextNotifierConnectionName("post"))
{
    connectIfNeeded();
}

DBusNotifier::~DBusNotifier()
{
    m_interface.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

Notifier::AuthorizationStatus DBusNotifier::authorizationStatus()
{
    return checkStatus();
}

Notifier::AuthorizationStatus DBusNotifier::checkStatus()
{
    // A connection of this check's own: Qt makes the shared session connection once per process and never
    // tries again, so a bus that comes up later would stay unseen through it, and this may run on any thread.
    const QString name = nextNotifierConnectionName("check");
    AuthorizationStatus status = AuthorizationStatus::NoSessionBus;
    {
        QDBusConnection bus = connectNotifierSessionBus(name);
        if (bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << notifierServiceName;
            const QDBusReply<bool> owned = bus.call(ask, QDBus::Block, notifierCheckTimeoutMs);
            if (owned.isValid()) {
                status = owned.value() ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return status;
}

void DBusNotifier::requestAuthorization()
{
    // There is no permission dialog on the freedesktop side; the request re-checks the status off the
    // caller's thread and reports it. The watcher belongs to this object, so it is made on its thread.
    QMetaObject::invokeMethod(this, &DBusNotifier::checkOnOwnThread, Qt::QueuedConnection);
}

void DBusNotifier::checkOnOwnThread()
{
    auto* watcher = new QFutureWatcher<AuthorizationStatus>(this);
    connect(watcher, &QFutureWatcher<AuthorizationStatus>::finished, this, [this, watcher] {
        emit authorizationChecked(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&DBusNotifier::checkStatus));
}

void DBusNotifier::post(const QString& title, const QString& body)
{
    QMetaObject::invokeMethod(
        this, [this, title, body] { postOnOwnThread(title, body); }, Qt::QueuedConnection);
}

bool DBusNotifier::connectIfNeeded()
{
    if (m_interface && m_interface->connection().isConnected()) {
        return true;
    }
    // No bus at start, or the bus went away: a bus that answers now is used from here on.
    m_interface.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
    const QDBusConnection bus = connectNotifierSessionBus(m_connectionName);
    if (!bus.isConnected()) {
        return false;
    }
    m_interface = std::make_unique<OrgFreedesktopNotificationsInterface>(notifierServiceName, notifierObjectPath, bus);
    return true;
}

void DBusNotifier::postOnOwnThread(const QString& title, const QString& body)
{
    if (!connectIfNeeded()) {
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
    if (!m_interface) {
        return;
    }
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
    // replaces_id 0: every failure is a notification of its own.
    m_interface->Notify(QStringLiteral("Velmora"), 0, QString(), title, markup ? body.toHtmlEscaped() : body, {},
                        hints, -1);
}

} // namespace velmora

#include "platform/linux/DBusDatabaseChangeSignal.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace velmora {

namespace {

const QString path = QStringLiteral("/com/velmora/app");
const QString interfaceName = QStringLiteral("com.velmora.app");
const QString member = QStringLiteral("databaseDidChangeExternally");

} // namespace

DBusDatabaseChangeSignal::DBusDatabaseChangeSignal(QObject* parent)
    : DatabaseChangeSignal(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_ownUniqueName = bus.baseService();
        // QDBusConnection::connect only takes a slot signature, not a function pointer.
        bus.connect(QString(), path, interfaceName, member, this, SLOT(onBusSignal(QDBusMessage)));
    }
}

void DBusDatabaseChangeSignal::post()
{
    QMetaObject::invokeMethod(this, &DatabaseChangeSignal::changed, Qt::QueuedConnection);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.send(QDBusMessage::createSignal(path, interfaceName, member));
    }
}

void DBusDatabaseChangeSignal::onBusSignal(const QDBusMessage& message)
{
    // Our own broadcast comes back from the bus; it was already delivered inside the process.
    if (message.service() != m_ownUniqueName) {
        emit changed();
    }
}

} // namespace velmora

/*
 * Relays a posted name to whoever is connected to the signal.
 */
#include "services/shell/AppNotifications.h"

namespace velmora {

AppNotifications::AppNotifications(QObject* parent)
    : QObject(parent)
{
}

void AppNotifications::post(const QString& name)
{
    emit posted(name);
}

} // namespace velmora

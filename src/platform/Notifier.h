#pragma once

#include <QString>

namespace velmora {

/**
 * Shows desktop notifications. It only displays: deciding which failures deserve a notification is the
 * job store's business. Every member may be called from any thread.
 */
class Notifier
{
public:
    /** NoSessionBus: nothing answers at the session bus address, so nothing can be shown at all. */
    enum class AuthorizationStatus { NotDetermined, Denied, Authorized, NoSessionBus };

    virtual ~Notifier() = default;

    /** Asks the desktop now; blocks the caller for at most a short D-Bus round trip. */
    virtual AuthorizationStatus authorizationStatus() = 0;
    /** Re-checks the permission without blocking and without prompting the user. */
    virtual void requestAuthorization() = 0;
    /** Shows a new notification with the default sound; fire and forget, failures stay silent. */
    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace velmora

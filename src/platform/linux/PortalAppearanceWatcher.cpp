/*
 * Reads the portal's colour scheme once and then follows its change signal. Both routes end in
 * apply, which strips the D-Bus wrapping, maps the number to a mode and hands it to the
 * Appearance.
 */
#include "platform/linux/PortalAppearanceWatcher.h"

#include "platform/Appearance.h"
#include "portal_settings_interface.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(portalAppearanceLog, "com.velmora.PortalAppearanceWatcher")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read() wraps the value in one more variant than SettingChanged does; peel every layer.
QVariant unwrap(QVariant value)
{
    // A plain value passes through untouched; a uint 1 inside two variants takes two rounds and
    // comes out as 1.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

// The appearance is kept by reference, so it must outlive this object; the portal proxy is a child
// and goes with it.
PortalAppearanceWatcher::PortalAppearanceWatcher(Appearance& appearance, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_appearance(appearance)
    , m_portal(new OrgFreedesktopPortalSettingsInterface(kService, kPath, bus, this))
{
    if (!bus.isConnected()) {
        qCInfo(portalAppearanceLog) << "no session bus; the palette decides light or dark";
        return;
    }
    // QDBusConnection::connect only takes a slot signature. The slot takes the whole message: a slot
    // declared with a QDBusVariant argument never matched, as QtDBus hands a "v" over unwrapped.
    QDBusConnection(bus).connect(kService, kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                 QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    // Sent after the subscription, so a change made while the reply is under way still arrives as
    // a signal.
    auto* call = new QDBusPendingCallWatcher(m_portal->Read(kNamespace, kKey), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is the sender of the running signal, so its deletion waits for the event
        // loop and w stays usable below.
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error leaves the preference as it is instead of clearing it.
        if (reply.isError()) {
            qCInfo(portalAppearanceLog) << "no colour-scheme from the desktop portal:" << reply.error().message();
            return;
        }
        // This takes off the outer variant only; apply removes the one left inside.
        apply(reply.value().variant());
    });
}

PortalAppearanceWatcher::~PortalAppearanceWatcher() = default;

std::optional<AppearanceMode> PortalAppearanceWatcher::fromPortalColorScheme(uint value)
{
    switch (value) {
    case 1:
        return AppearanceMode::Dark;
    case 2:
        return AppearanceMode::Light;
    default:
        return std::nullopt;
    }
}

void PortalAppearanceWatcher::onSettingChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    // The signal covers other settings too. The size is checked first because at() needs a valid
    // index.
    if (args.size() == 3 && args.at(0).toString() == kNamespace && args.at(1).toString() == kKey) {
        apply(args.at(2));
    }
}

void PortalAppearanceWatcher::apply(const QVariant& value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    // Clearing matters as much as setting: going from 1 to 0 turns Dark into no preference, so an
    // earlier choice does not stick. A value that is not a number clears it as well.
    m_appearance.setDesktopPreference(ok ? fromPortalColorScheme(scheme) : std::nullopt);
}

} // namespace velmora

#pragma once

#include "core/present/theme/AppearanceMode.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;
class OrgFreedesktopPortalSettingsInterface;

namespace velmora {

class Appearance;

/**
 * Feeds the desktop's colour-scheme preference from the XDG desktop portal into an `Appearance`: one
 * asynchronous read at start, then every `SettingChanged` for org.freedesktop.appearance. Without a
 * portal the preference stays unset and the palette decides.
 */
class PortalAppearanceWatcher : public QObject
{
    Q_OBJECT

public:
    PortalAppearanceWatcher(Appearance& appearance, const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalAppearanceWatcher() override;

    /** The portal's color-scheme value: 1 prefers dark, 2 prefers light, anything else states nothing. */
    static std::optional<AppearanceMode> fromPortalColorScheme(uint value);

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void apply(const QVariant& value);

    Appearance& m_appearance;
    OrgFreedesktopPortalSettingsInterface* m_portal;
};

} // namespace velmora

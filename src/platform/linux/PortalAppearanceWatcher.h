#pragma once

#include <QDBusConnection>
#include <QObject>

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

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void apply(const QVariant& value);

    Appearance& m_appearance;
    OrgFreedesktopPortalSettingsInterface* m_portal;
};

} // namespace velmora

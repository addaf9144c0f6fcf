#pragma once

#include <QString>

namespace velmora {

/**
 * The XDG autostart entry that loads the user's LaunchAgents at login ("<launchctl> __login"), separate
 * from Velmora's own login item: agents start at login whether or not the application does.
 */
namespace LaunchdLoginEntry {

/** $XDG_CONFIG_HOME/autostart/velmora-launchd.desktop. */
QString defaultPath();

/** The entry's text for this launchctl program. */
QString contents(const QString& launchctlPath);

/** Writes the entry atomically when its content differs; an empty text on success, else the failure. */
QString install(const QString& launchctlPath, const QString& path = defaultPath());

} // namespace LaunchdLoginEntry

} // namespace velmora

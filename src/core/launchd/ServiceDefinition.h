#pragma once

#include "core/launchd/ManagedService.h"
#include "core/launchd/Plist.h"

#include <QString>

namespace velmora {

/** The generated LaunchAgent of an own service: eleven keys and the port-guard script. */
namespace ServiceDefinition {

/** lsof on this platform; `-w` keeps warnings (FUSE mounts) out of the answer the guard distrusts. */
inline constexpr char lsofPath[] = "/usr/bin/lsof";

/**
 * The zsh script: with a port, the seven-line guard (exit 78 when lsof finds a listener, fails or prints
 * anything) then exec of the command; without one, a line feed and the exec line.
 */
QString script(const ManagedService& service);

/** The property list with exactly the eleven keys; `home` builds PATH, the logs are absolute paths. */
Plist definition(const ManagedService& service, const QString& home, const QString& stdoutPath,
                 const QString& stderrPath);

} // namespace ServiceDefinition

} // namespace velmora

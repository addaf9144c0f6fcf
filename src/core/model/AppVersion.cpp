/*
 * Decodes the build's version constant as UTF-8, with 0.0.0 replacing an empty result.
 */
#include "core/model/AppVersion.h"

#include "BuildInfo.h"

namespace velmora {

QString appVersion()
{
    const QString version = QString::fromUtf8(buildinfo::version);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

} // namespace velmora

#pragma once

#include <QString>

namespace velmora {

/** The application's short version, compiled in from the build; "0.0.0" when the build gives none. */
QString appVersion();

} // namespace velmora

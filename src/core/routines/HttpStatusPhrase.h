#pragma once

#include <QString>

namespace velmora {

/** The standard reason phrase of an HTTP status code ("Internal Server Error"); a code without one gives its
 *  class ("server error" for 599). */
QString httpStatusPhrase(int status);

} // namespace velmora

/*
 * Adds the key path to an error's description when there is one.
 */
#include "core/routines/JsonReadError.h"

namespace velmora {

QString JsonReadError::text() const
{
    return keyPath.isEmpty() ? description : description + QStringLiteral(" (at ") + keyPath + u')';
}

} // namespace velmora

/*
 * Keeps the message twice, as UTF-8 for what() and as the original QString.
 */
#include "core/launchd/ServiceError.h"

namespace velmora {

ServiceError::ServiceError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace velmora

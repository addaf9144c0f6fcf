#include "storage/sql/DatabaseError.h"

namespace velmora {

DatabaseError::DatabaseError(int resultCode, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_resultCode(resultCode)
    , m_message(message)
{
}

} // namespace velmora

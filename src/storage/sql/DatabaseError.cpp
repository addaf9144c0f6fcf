/*
 * Pairs an SQLite result code with its message and sorts codes into those worth retrying and the
 * rest.
 */
#include "storage/sql/DatabaseError.h"

#include <sqlite3.h>

namespace velmora {

DatabaseError::DatabaseError(int resultCode, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_resultCode(resultCode)
    , m_message(message)
{
}

bool DatabaseError::isTransient() const
{
    // The mask lets extended codes match too: 261 (busy recovery) counts as 5, SQLITE_BUSY.
    switch (m_resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

} // namespace velmora

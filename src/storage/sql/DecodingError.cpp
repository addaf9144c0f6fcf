/*
 * Reports decoding failures under SQLite's mismatch code, which isTransient() rejects.
 */
#include "storage/sql/DecodingError.h"

#include <sqlite3.h>

namespace velmora {

DecodingError::DecodingError(const QString& message)
    : DatabaseError(SQLITE_MISMATCH, message)
{
}

} // namespace velmora

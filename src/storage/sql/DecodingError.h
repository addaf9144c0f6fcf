#pragma once

#include "storage/sql/DatabaseError.h"

namespace velmora {

/**
 * A row that does not fit its record: a missing column, NULL in a required field, a value of the wrong
 * type or an unknown enumeration text. It fails the whole read that met the row.
 */
class DecodingError : public DatabaseError
{
public:
    explicit DecodingError(const QString& message);
};

} // namespace velmora

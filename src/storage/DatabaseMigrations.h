#pragma once

#include "storage/sql/Migrator.h"

namespace velmora {

/** The application database's ten migrations, registered in order. */
Migrator databaseMigrator();

/** The back-fill that moved the older claude usage columns into the runtime-neutral ones, byte-exact. */
extern const char* const copyClaudeUsageSql;

} // namespace velmora

#pragma once

#include <QString>

namespace velmora {

class Pool;

/**
 * Keeps the database's files to their owner: the file is created with mode 0600 before SQLite first opens
 * it, so the "-wal" and "-shm" files SQLite makes beside it take the same mode; existing files of this user
 * lose their group and other bits (nothing is ever widened). Gives why not, or an empty text.
 */
QString makeDatabaseFilesPrivate(const QString& databasePath);

/**
 * Opens a write transaction on the pool's writer, changes the schema and rolls it back, so a file SQLite
 * could only open read-only is found at setup instead of at the first lost run. Gives why the database
 * cannot be written, or an empty text. A write lock held elsewhere is no reason: it says nothing about
 * whether this process may write.
 */
QString checkDatabaseWritable(Pool& pool);

} // namespace velmora

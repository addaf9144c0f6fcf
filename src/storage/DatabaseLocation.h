#pragma once

#include <QString>

namespace velmora {

/** A chosen and prepared database folder, or why there is none. */
struct DatabaseFolder
{
    QString path;
    QString error; // empty on success
};

/**
 * Chooses the database folder from the process environment and makes sure it exists: under a test run
 * (XCTestConfigurationFilePath present, even empty) a per-process folder in the temporary folder, which
 * must be a real folder of this user; else VELMORA_DB_DIR when not empty (tilde expanded, relative to the
 * current folder); else "Velmora" in the user's data folder. Missing folders are created with mode 0700;
 * existing ones keep their mode.
 */
DatabaseFolder prepareDatabaseFolder();

} // namespace velmora

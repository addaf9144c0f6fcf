#pragma once

#include "storage/DatabaseService.h"
#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

/**
 * The application's database, opened and migrated in the "db" folder of a temporary home. A set-up
 * failure fails the test with its message and gives back nothing.
 */
inline std::unique_ptr<DatabaseService> openHomeDatabase(const TempHome& home)
{
    QDir(home.path()).mkpath(QStringLiteral("db"));
    DatabaseService::Setup setup = DatabaseService::openInFolder(home.filePath(QStringLiteral("db")));
    EXPECT_TRUE(setup.service) << setup.error.toStdString();
    return std::move(setup.service);
}

} // namespace velmora::test

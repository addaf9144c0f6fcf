/*
 * Makes the database setup fail for real and checks how the failure is reported, with a display
 * and without one, then which Qt platform names count as having a display. The report takes a
 * prompter and a closing callback, so the test can see the alert and count how often the process
 * would end.
 */
#include "app/StartupFailure.h"
#include "storage/DatabaseService.h"
#include "support/LogCapture.h"
#include "support/RecordingPrompter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(StartupFailure, DatabaseSetupFailureIsShownWithItsPathWhereThereIsADisplay)
{
    // A real failed setup: the file in the folder is no database.
    test::TempHome home;
    const QString folder = home.filePath(QStringLiteral("db"));
    // These bytes lack the header a SQLite file starts with, so opening fails with "file is not a
    // database", the text the log is searched for below.
    test::writeFile(folder + QStringLiteral("/velmora.db"), QByteArray(4096, '\x7f'));
    const DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    ASSERT_FALSE(setup.service);
    EXPECT_EQ(setup.path, folder + QStringLiteral("/velmora.db"));
    const QString message = DatabaseService::setupFailureMessage(setup.error);

    for (const bool display : {true, false}) {
        SCOPED_TRACE(display);
        // Prompter, log capture and counter are made anew each round, so the counts of one round
        // cannot leak into the other.
        test::RecordingPrompter prompter;
        const test::LogCapture logs;
        int closed = 0;
        StartupFailure::reportDatabaseSetup(message, setup.path, display, prompter, [&] { ++closed; });
        EXPECT_EQ(logs.matching(QStringLiteral("Database setup failed: file is not a database")).size(), 1);
        if (!display) {
            EXPECT_TRUE(prompter.alerts.isEmpty());
            // Nobody could answer an alert here, so the callback has already run when the report
            // returns.
            EXPECT_EQ(closed, 1);
            continue;
        }
        ASSERT_EQ(prompter.alerts.size(), 1);
        const Prompter::Alert& alert = prompter.alerts.at(0).alert;
        EXPECT_EQ(alert.title, QStringLiteral("Velmoraを起動できません"));
        EXPECT_TRUE(alert.message.contains(message)) << alert.message.toStdString();
        EXPECT_TRUE(alert.message.contains(setup.path)) << alert.message.toStdString();
        EXPECT_EQ(closed, 0) << "the process waits for the user";
        // Answering the alert is what triggers the callback, taking the count from 0 to 1.
        ASSERT_TRUE(prompter.answer(QStringLiteral("終了")));
        EXPECT_EQ(closed, 1);
    }
}

TEST(StartupFailure, OnlyPlatformsWithoutAScreenCountAsNoDisplay)
{
    const std::pair<const char*, bool> cases[] = {
        {"xcb", true}, {"wayland", true}, {"offscreen", false}, {"minimal", false}};
    for (const auto& [platform, display] : cases) {
        EXPECT_EQ(StartupFailure::hasDisplay(QString::fromLatin1(platform)), display) << platform;
    }
}

} // namespace
} // namespace velmora

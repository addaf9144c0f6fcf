// Runs with DBUS_SESSION_BUS_ADDRESS naming a socket in the build folder that nothing listens on until a
// test starts a bus there: the session of a desktop whose bus is missing or not up yet. Other tests unset
// the variable and look for the bus in their own runtime folder, where it comes up as the user's bus.
#include "platform/linux/DBusNotifier.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/SessionBusDaemon.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

/** The socket where the session looks for its bus, gone before and after the test. */
class DBusNotifierNoBusTest : public ::testing::TestWithParam<test::SessionBusLookup>
{
protected:
    void TearDown() override { QFile::remove(socket); }

    test::TempHome home;
    const QString socket = test::missingSessionBusSocket(GetParam(), home);
};

TEST_P(DBusNotifierNoBusTest, NoBusIsToldApartAndARecheckFindsTheBusThatCameUpSince)
{
    test::LogCapture logs;
    DBusNotifier notifier;
    EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::NoSessionBus);
    notifier.post(QStringLiteral("Velmora：ジョブの実行に失敗"), QStringLiteral("lost"));
    QSignalSpy checked(&notifier, &DBusNotifier::authorizationChecked);
    notifier.requestAuthorization();
    ASSERT_TRUE(test::waitForCount(checked, 1));
    EXPECT_EQ(checked.at(0).at(0).value<Notifier::AuthorizationStatus>(), Notifier::AuthorizationStatus::NoSessionBus);

    test::SessionBusDaemon daemon(socket);
    ASSERT_TRUE(daemon.running());
    EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::Denied) << "a bus, but no server on it";
    test::NotificationServerOnBus bus({}, daemon.address());
    notifier.requestAuthorization();
    ASSERT_TRUE(test::waitForCount(checked, 2));
    EXPECT_EQ(checked.at(1).at(0).value<Notifier::AuthorizationStatus>(), Notifier::AuthorizationStatus::Authorized);
    // Posting finds the bus that came up, too; the post made without one stays lost.
    notifier.post(QStringLiteral("Velmora：ジョブの実行に失敗"), QStringLiteral("shown"));
    ASSERT_TRUE(test::waitUntil([&] { return bus.server.calls.size() == 1; }));
    EXPECT_EQ(bus.server.calls.first().body, QStringLiteral("shown"));
    EXPECT_EQ(logs.messages(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(SessionBusLookups, DBusNotifierNoBusTest,
                         ::testing::Values(test::SessionBusLookup::AddressVariable,
                                           test::SessionBusLookup::RuntimeFolder),
                         ::testing::PrintToStringParamName());

TEST(DBusNotifierSessionBusLookupTest, TheAddressVariableAsSetAtEachCheckComesBeforeTheRuntimeFolder)
{
    test::TempHome home;
    home.setEnv("XDG_RUNTIME_DIR", home.path().toUtf8());
    test::SessionBusDaemon userBus(home.filePath(QStringLiteral("bus")));
    ASSERT_TRUE(userBus.running());
    test::NotificationServerOnBus server({}, userBus.address());
    DBusNotifier notifier;
    EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::NoSessionBus)
        << "the variable names a socket nothing listens on";
    home.unsetEnv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::Authorized);
}

} // namespace
} // namespace velmora

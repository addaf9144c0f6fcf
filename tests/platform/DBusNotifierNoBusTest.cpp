// Runs with DBUS_SESSION_BUS_ADDRESS naming a socket in the build folder that nothing listens on until a
// test starts a bus there: the session of a desktop whose bus is missing or not up yet.
#include "platform/linux/DBusNotifier.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/SessionBusDaemon.h"
#include "support/SignalWait.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

/** The socket the session's address names, gone before and after the test. */
class DBusNotifierNoBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(address.startsWith(QStringLiteral("unix:path="))) << address.toStdString();
        socket = address.mid(QStringLiteral("unix:path=").size());
        QFile::remove(socket);
    }
    void TearDown() override { QFile::remove(socket); }

    QString socket;
};

TEST_F(DBusNotifierNoBusTest, NoBusIsToldApartAndARecheckFindsTheBusThatCameUpSince)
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

} // namespace
} // namespace velmora

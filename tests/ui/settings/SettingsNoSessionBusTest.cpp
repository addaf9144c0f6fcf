// Runs with DBUS_SESSION_BUS_ADDRESS naming a socket in the build folder that nothing listens on until
// the test starts a bus there, or with the variable unset and the bus coming up in the runtime folder.
#include "platform/linux/DBusNotifier.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/SessionBusDaemon.h"
#include "support/SignalWait.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/settings/SettingsFixture.h"
#include "ui/settings/SettingsView.h"

#include <QAbstractButton>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

/** The settings sheet over the real desktop notifier, in a session whose bus is not there. */
class SettingsNoSessionBusTest : public test::SettingsFixture,
                                 public ::testing::WithParamInterface<test::SessionBusLookup>
{
protected:
    void TearDown() override
    {
        QFile::remove(socket);
        SettingsFixture::TearDown();
    }

    // Set before the notifier starts, as for an application started in that session.
    const QString socket = test::missingSessionBusSocket(GetParam(), home);
    DBusNotifier desktopNotifier;
    NotificationService desktopNotifications{desktopNotifier};
};

TEST_P(SettingsNoSessionBusTest, RowSaysTheBusIsMissingAndItsRecheckFindsTheBusOnceItIsUp)
{
    test::LogCapture logs;
    SettingsView view({*settings, *jobs, *updates, desktopNotifications, loginItem, workspace, prompter,
                       database->dbPath(), {}});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* rail = view.findChild<QWidget*>(u"notificationsRailButton"_s);
    ASSERT_NE(rail, nullptr);
    QTest::mouseClick(rail, Qt::LeftButton, {}, rail->rect().center());

    auto* row = view.sectionBlock()->findChild<QWidget*>(u"permissionRow"_s);
    ASSERT_NE(row, nullptr);
    auto* detail = row->findChild<VelmoraLabel*>(u"settingDetailLabel"_s);
    auto* recheck = view.sectionBlock()->findChild<QAbstractButton*>(u"permissionRequestButton"_s);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(recheck, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return recheck->isVisible() && recheck->isEnabled(); }));
    EXPECT_TRUE(detail->text().contains(u"セッションバスに接続できない"_s)) << detail->text().toStdString();
    EXPECT_EQ(recheck->text(), u"再確認"_s);

    // Checking again without a bus changes nothing, and the button comes back.
    QSignalSpy notifierChecked(&desktopNotifier, &DBusNotifier::authorizationChecked);
    recheck->click();
    ASSERT_TRUE(test::waitUntil([&] { return recheck->isEnabled() && notifierChecked.size() == 1; }));
    EXPECT_TRUE(detail->text().contains(u"セッションバスに接続できない"_s));

    // The bus and a notification server come up; the re-check reads the status anew.
    test::SessionBusDaemon daemon(socket);
    ASSERT_TRUE(daemon.running());
    test::NotificationServerOnBus notificationServer({}, daemon.address());
    recheck->click();
    auto* granted = view.sectionBlock()->findChild<QWidget*>(u"permissionStatusMark"_s);
    ASSERT_NE(granted, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return granted->isVisible() && notifierChecked.size() == 2; }));
    EXPECT_FALSE(recheck->isVisible());
    EXPECT_EQ(logs.messages(), QStringList()) << "the checks run on other threads without a warning";
}

INSTANTIATE_TEST_SUITE_P(SessionBusLookups, SettingsNoSessionBusTest,
                         ::testing::Values(test::SessionBusLookup::AddressVariable,
                                           test::SessionBusLookup::RuntimeFolder),
                         ::testing::PrintToStringParamName());

} // namespace
} // namespace velmora

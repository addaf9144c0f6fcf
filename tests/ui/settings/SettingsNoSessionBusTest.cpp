// Runs with DBUS_SESSION_BUS_ADDRESS naming a socket in the build folder that nothing listens on until
// the test starts a bus there.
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
class SettingsNoSessionBusTest : public test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(address.startsWith(u"unix:path="_s)) << address.toStdString();
        socket = address.mid(u"unix:path="_s.size());
        QFile::remove(socket);
    }
    void TearDown() override
    {
        QFile::remove(socket);
        SettingsFixture::TearDown();
    }

    QString socket;
    DBusNotifier desktopNotifier;
    NotificationService desktopNotifications{desktopNotifier};
};

TEST_F(SettingsNoSessionBusTest, RowSaysTheBusIsMissingAndItsRecheckFindsTheBusOnceItIsUp)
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

} // namespace
} // namespace velmora

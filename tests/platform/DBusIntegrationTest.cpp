// Runs on a private session bus (dbus-run-session); the system bus address points at it too, so a
// test-owned logind stand-in can announce a wake.
#include "platform/linux/DBusDatabaseChangeSignal.h"
#include "platform/linux/DBusNotifier.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "support/FakeNotificationServer.h"
#include "support/SignalWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;

using test::NotificationServerOnBus;

// The notifier is built before any server exists and is then asked again, so the answer has to
// come from the bus at the time of each call, not from what was true at construction.
TEST(DBusNotifier, StatusFollowsWhetherAServerOwnsTheName)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    DBusNotifier notifier;
    EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::Denied);
    {
        // This block bounds the server's life. The same notifier that just reported Denied now
        // reports Authorized, with nothing changed but the name gaining an owner.
        NotificationServerOnBus bus({});
        EXPECT_EQ(notifier.authorizationStatus(), Notifier::AuthorizationStatus::Authorized);
        // The spy is attached before the request, because a signal emitted earlier than the spy's
        // creation is not recorded.
        QSignalSpy checked(&notifier, &DBusNotifier::authorizationChecked);
        notifier.requestAuthorization();
        ASSERT_TRUE(test::waitForCount(checked, 1));
        EXPECT_EQ(checked.at(0).at(0).value<Notifier::AuthorizationStatus>(),
                  Notifier::AuthorizationStatus::Authorized);
    }
}

TEST(DBusNotifier, PostsNewNotificationAndEscapesBodyOnlyForMarkupServers)
{
    // With "body" alone the text arrives unchanged. With "body-markup" added, "<b>&" arrives as
    // "&lt;b&gt;&amp;", so the server displays the characters instead of reading a tag.
    const struct
    {
        QStringList capabilities;
        QString expectedBody;
    } cases[] = {
        {{QStringLiteral("body")}, QStringLiteral("「<b>&」は失敗")},
        {{QStringLiteral("body"), QStringLiteral("body-markup")}, QStringLiteral("「&lt;b&gt;&amp;」は失敗")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(u',').toStdString());
        // Server and notifier are new for each case, so no notifier meets the capabilities of the
        // previous server and the wait for exactly one call starts from none.
        NotificationServerOnBus bus(c.capabilities);
        DBusNotifier notifier;
        notifier.post(QStringLiteral("Velmora：ジョブの実行に失敗"), QStringLiteral("「<b>&」は失敗"));
        // The call is delivered while events are processed. It must have arrived before first() is
        // used, which needs a non-empty list.
        ASSERT_TRUE(test::waitUntil([&] { return bus.server.calls.size() == 1; }));
        const auto& call = bus.server.calls.first();
        EXPECT_EQ(call.appName, QStringLiteral("Velmora"));
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.summary, QStringLiteral("Velmora：ジョブの実行に失敗"));
        EXPECT_EQ(call.body, c.expectedBody);
        EXPECT_TRUE(call.actions.isEmpty());
        EXPECT_TRUE(call.hints.contains(QStringLiteral("sound-name")));
        EXPECT_EQ(call.timeout, -1);
    }
}

TEST(LogindWakeMonitor, WakesOnPrepareForSleepFalseOnly)
{
    // QDBusConnection::systemBus() reads this variable when first used.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    // A separately named connection plays logind. Its service name is taken before the monitor is
    // built, so the monitor starts with that name owned.
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    LogindWakeMonitor monitor;
    ASSERT_TRUE(monitor.isListening());
    QSignalSpy woke(&monitor, &WakeMonitor::didWake);

    // True is announced before sleep and false after resuming. Both go out on one connection and
    // keep their order, so a monitor that reacted to true as well would end at two wakes instead
    // of one.
    for (bool sleeping : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    }
    ASSERT_TRUE(test::waitForCount(woke, 1));
    test::waitUntil([] { return false; }, 200); // a second, wrong wake would arrive by now
    EXPECT_EQ(woke.count(), 1);
    // Qt keeps a named connection open until it is disconnected by name; letting the local object
    // go does not close it.
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
}

TEST(DBusDatabaseChangeSignal, DeliversOwnPostOnceAndOtherProcessesBroadcasts)
{
    DBusDatabaseChangeSignal signal;
    QSignalSpy changed(&signal, &DatabaseChangeSignal::changed);

    signal.post();
    EXPECT_EQ(changed.count(), 0); // queued, never inside the call
    ASSERT_TRUE(test::waitForCount(changed, 1));
    test::waitUntil([] { return false; }, 200); // the bus echo of our own post must not count again
    EXPECT_EQ(changed.count(), 1);

    // A second connection has its own unique name on the bus, so its broadcast looks like one from
    // another process even though it is sent from here.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.send(QDBusMessage::createSignal(QStringLiteral("/com/velmora/app"),
                                                      QStringLiteral("com.velmora.app"),
                                                      QStringLiteral("databaseDidChangeExternally"))));
    // The spy keeps counting from the own post above, so two means one more delivery.
    ASSERT_TRUE(test::waitForCount(changed, 2));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}


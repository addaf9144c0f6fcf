// Runs on a private session bus (dbus-run-session) with a test-owned desktop portal.
#include "platform/linux/PortalAppearanceWatcher.h"
#include "platform/linux/DesktopAppearance.h"
#include "support/SignalWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/** The Settings interface of a desktop portal, answering one colour-scheme value. */
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The value Read answers with. Announcing a change leaves it as it is.
    uint scheme = 0;
    // Counts every Read, including those for keys the portal does not know.
    int reads = 0;

public slots:
    // Exported by its slot name, so the capital R is part of the D-Bus method name callers use.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            return QDBusVariant(QString());
        }
        // Like the real portal, Read wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

// The object is registered before the service name and removed after it, so a client that sees the
// name owned also finds the object behind it.
struct PortalOnBus
{
    explicit PortalOnBus(uint scheme)
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        portal.scheme = scheme;
        EXPECT_TRUE(connection.registerObject(kPortalPath, &portal, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(connection.registerService(kPortalService));
    }
    ~PortalOnBus()
    {
        connection.unregisterService(kPortalService);
        connection.unregisterObject(kPortalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    // Sends the value in the signal alone and does not update the portal's scheme, so a later Read
    // would still return the starting value.
    void announce(const QString& group, const QString& key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The value travels in a single variant here, unlike the reply of Read, which nests two. A
        // bare uint would change the signal's signature.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        EXPECT_TRUE(connection.send(signal));
    }
    QDBusConnection connection;
    FakePortal portal;
};

} // namespace

TEST(PortalAppearanceWatcher, ReadsTheColourSchemeAndFollowsChanges)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    // The portal is up with scheme 1 before the watcher is built, so Dark below comes from the
    // watcher's first read.
    PortalOnBus bus(1);
    DesktopAppearance appearance;
    PortalAppearanceWatcher watcher(appearance, QDBusConnection::sessionBus());
    ASSERT_TRUE(test::waitUntil([&] { return appearance.desktopPreference().has_value(); }));
    EXPECT_EQ(appearance.mode(), AppearanceMode::Dark);

    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    // Read would still answer 1, so the change to Light has to come from a value carried by a
    // signal.
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(test::waitUntil([&] { return appearance.mode() == AppearanceMode::Light; }));

    // "No preference" hands the decision back to the palette; an override still wins over everything.
    appearance.setOverride(AppearanceMode::Dark);
    // The override already holds the mode at Dark, so the mode cannot show when this signal has
    // been handled. The wait watches the desktop preference being cleared instead.
    bus.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !appearance.desktopPreference().has_value(); }));
    EXPECT_EQ(appearance.mode(), AppearanceMode::Dark);
    // The one read is the initial one; three announcements caused no further calls to the portal.
    EXPECT_EQ(bus.portal.reads, 1);
}

TEST(PortalAppearanceWatcher, ColourSchemeValues)
{
    EXPECT_EQ(PortalAppearanceWatcher::fromPortalColorScheme(1), AppearanceMode::Dark);
    EXPECT_EQ(PortalAppearanceWatcher::fromPortalColorScheme(2), AppearanceMode::Light);
    EXPECT_EQ(PortalAppearanceWatcher::fromPortalColorScheme(0), std::nullopt) << "no preference leaves it to the palette";
    // A value outside the known ones is treated like 0, as no preference, and not as either mode.
    EXPECT_EQ(PortalAppearanceWatcher::fromPortalColorScheme(7), std::nullopt);
}

#include "PortalAppearanceWatcherTest.moc"

#include "BuildInfo.h"
#include "app/Application.h"
#include "app/StartupFailure.h"
#include "core/model/AppVersion.h"
#include "platform/MemoryRelease.h"
#include "platform/linux/DBusDatabaseChangeSignal.h"
#include "platform/linux/DBusNotifier.h"
#include "platform/linux/DesktopAppearance.h"
#include "platform/linux/LaunchdLoginEntry.h"
#include "platform/linux/LocalSocketSingleInstance.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/PortalAppearanceWatcher.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "services/shell/AppNotifications.h"
#include "services/settings/SettingsFile.h"
#include "storage/DatabaseService.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/prompt/DialogPrompter.h"
#include "ui/tray/SystemTrayStatusItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QIcon>

#include <optional>

#include <cstdio>

namespace {

/** The compiled-in release server, or VELMORA_RELEASE_SERVER for manual runs against another one. */
QUrl releaseServer()
{
    const QString override = qEnvironmentVariable("VELMORA_RELEASE_SERVER");
    return QUrl(override.isEmpty() ? QString::fromUtf8(velmora::buildinfo::releaseServer) : override);
}

/** VELMORA_APPEARANCE=light or dark forces that appearance, whatever the desktop says. */
std::optional<velmora::AppearanceMode> appearanceOverride()
{
    const QString value = qEnvironmentVariable("VELMORA_APPEARANCE").trimmed().toLower();
    if (value == u"light") {
        return velmora::AppearanceMode::Light;
    }
    if (value == u"dark") {
        return velmora::AppearanceMode::Dark;
    }
    if (!value.isEmpty()) {
        std::fprintf(stderr, "Velmora: VELMORA_APPEARANCE must be light or dark; following the desktop.\n");
    }
    return std::nullopt;
}

/** The application's icon at the sizes window managers and trays ask for, and scalable above them. */
QIcon applicationIcon()
{
    QIcon icon(QStringLiteral(":/velmora/app/velmora.svg"));
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/velmora/app/velmora-%1.png").arg(side), QSize(side, side));
    }
    return icon;
}

/** The compiled-in routine API root, or VELMORA_CLAUDE_ROUTINE_API for manual runs against another one. */
QUrl claudeRoutineApi()
{
    const QString override = qEnvironmentVariable("VELMORA_CLAUDE_ROUTINE_API");
    return QUrl(override.isEmpty() ? QString::fromUtf8(velmora::buildinfo::claudeRoutineApi) : override);
}

} // namespace

int main(int argc, char* argv[])
{
    velmora::configureMemoryRelease();
    // Without a display the application still runs its scheduler, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "Velmora: no display found; running on the offscreen platform (jobs still run).\n");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(velmora::appVersion());
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    // Closing the main window must not end the application: jobs keep running until Quit.
    QApplication::setQuitOnLastWindowClosed(false);

    // From here on a SIGTERM (the session ending), SIGINT or SIGHUP waits in the event loop until it is
    // answered below, instead of killing the process half-way through starting.
    auto* termination = velmora::TerminationSignals::install(&app);

    // Before anything else exists: a second instance would run every job twice.
    auto* instance = new velmora::LocalSocketSingleInstance(velmora::LocalSocketSingleInstance::defaultSocketPath(), &app);
    if (instance->claim() == velmora::SingleInstance::Role::Secondary) {
        std::fprintf(stderr, "Velmora is already running.\n");
        return 0;
    }

    // The database is opened and migrated before any window or tray exists; without it nothing can run.
    const velmora::DatabaseService::Setup& database = velmora::DatabaseService::sharedSetup();
    if (!database.service) {
        // Started from the desktop nobody sees stderr: with a display the reason is also shown, and the
        // process ends once the user has read it.
        static velmora::DialogPrompter prompter;
        const bool display = velmora::StartupFailure::hasDisplay(QGuiApplication::platformName());
        velmora::StartupFailure::reportDatabaseSetup(velmora::DatabaseService::setupFailureMessage(database.error),
                                                     database.path, display, prompter,
                                                     [] { QCoreApplication::exit(1); });
        if (termination) {
            QObject::connect(termination, &velmora::TerminationSignals::received, &app,
                             [] { QCoreApplication::exit(1); });
        }
        return display ? QApplication::exec() : 1;
    }

    // The layers and the application are never destroyed: quitting must neither stop nor wait for the
    // job processes still running, which destroying their owners would do. Static pointers keep them
    // reachable until the process ends.
    static auto* appearance = new velmora::DesktopAppearance(&app);
    velmora::VelmoraTheme::setAppearance(appearance);
    if (const std::optional<velmora::AppearanceMode> forced = appearanceOverride()) {
        appearance->setOverride(forced);
    }
    static auto* palette = new velmora::ApplicationPalette(*appearance, &app);
    Q_UNUSED(palette);
    static auto* appearanceWatcher =
        new velmora::PortalAppearanceWatcher(*appearance, QDBusConnection::sessionBus(), &app);
    static auto* clock = new velmora::SystemClock;
    static auto* settingsFile = new velmora::SettingsFile;
    static auto* statusItem = new velmora::SystemTrayStatusItem;
    static auto* notifications = new velmora::AppNotifications;
    static auto* databaseChange = new velmora::DBusDatabaseChangeSignal;
    static auto* notifier = new velmora::DBusNotifier;
    static auto* loginItem = new velmora::XdgAutostartLoginItem(QCoreApplication::applicationFilePath());
    static auto* wakeMonitor = new velmora::LogindWakeMonitor;
    Q_UNUSED(appearanceWatcher);

    // Velmora's own launchctl program lives beside it and is never looked up on PATH. Agents load at
    // login through their own autostart entry, whether or not Velmora starts then.
    const QString launchctlPath = QCoreApplication::applicationDirPath() + QStringLiteral("/launchctl");
    const QString loginEntryFailure = velmora::LaunchdLoginEntry::install(launchctlPath);
    if (!loginEntryFailure.isEmpty()) {
        qWarning().noquote() << "Cannot write the launchd login entry:" << loginEntryFailure;
    }

    static auto* application = new velmora::Application(velmora::ApplicationLayers{
        .clock = *clock,
        .database = *database.service,
        .settingsFile = *settingsFile,
        .statusItem = *statusItem,
        .notifications = *notifications,
        .databaseChange = *databaseChange,
        .notifier = *notifier,
        .loginItem = *loginItem,
        .wakeMonitor = wakeMonitor,
        .singleInstance = instance,
        .releaseServer = releaseServer(),
        .claudeRoutineApi = claudeRoutineApi(),
        .launchctlPath = launchctlPath,
        .homePath = QDir::homePath(),
        .schedulerTimer = nullptr,
    });
    application->start();
    if (termination) {
        // Ended by the session or a terminal: the same quit as the menu's, with everything a quit does.
        application->quitOn(*termination);
    }
    const int code = QApplication::exec();
    // Flush what is pending so the frame is remembered, then leave without tearing anything down.
    std::fflush(nullptr);
    return code;
}

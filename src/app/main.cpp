#include "core/AppVersion.h"
#include "storage/DatabaseService.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display the application still runs its scheduler, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "Velmora: no display found; running on the offscreen platform (jobs still run).\n");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(velmora::appVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    // The database is opened and migrated before any window or tray exists; without it nothing can run.
    const velmora::DatabaseService::Setup& database = velmora::DatabaseService::sharedSetup();
    if (!database.service) {
        qCritical().noquote() << velmora::DatabaseService::setupFailureMessage(database.error);
        return 1;
    }
    return QApplication::exec();
}

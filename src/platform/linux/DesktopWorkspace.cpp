#include "platform/linux/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace velmora {

const QList<DesktopWorkspace::SettingsProgram>& DesktopWorkspace::notificationSettingsPrograms()
{
    static const QList<SettingsProgram> programs{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("notifications")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_notifications")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("notifications")}},
        {QStringLiteral("xfce4-notifyd-config"), {}},
        {QStringLiteral("mate-notification-properties"), {}},
    };
    return programs;
}

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFile(const QString& path)
{
    return QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopWorkspace::openFolder(const QString& path)
{
    if (!QFileInfo(path).isDir()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopWorkspace::revealFile(const QString& path)
{
    const QFileInfo info(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (info.exists() && bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Without a file manager on the bus the call fails at once; then the folder is the next best thing.
        if (bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return openFolder(info.absolutePath());
}

bool DesktopWorkspace::openNotificationSettings()
{
    for (const SettingsProgram& candidate : notificationSettingsPrograms()) {
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty()) {
            return QProcess::startDetached(path, candidate.arguments);
        }
    }
    return false;
}

bool DesktopWorkspace::hasSchemeHandler(const QString& scheme)
{
    return m_schemeHandlers.hasHandler(scheme);
}

} // namespace velmora

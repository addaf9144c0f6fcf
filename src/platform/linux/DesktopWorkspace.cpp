/*
 * Hands URLs, files and folders to the desktop's default handlers once a local check has passed.
 * Revealing a file first asks the file manager over the session bus and falls back to opening the
 * folder that holds it.
 */
#include "platform/linux/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace velmora {

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFile(const QString& path)
{
    // A folder or a missing path gives false before any handler is started.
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
        // ShowItems takes a list of URIs and a startup id, which stays empty here.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Without a file manager on the bus the call fails at once; then the folder is the next best thing.
        if (bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    // Also reached when the file is gone: for a missing /a/b.txt this opens /a, and gives false if
    // that is no folder either.
    return openFolder(info.absolutePath());
}

bool DesktopWorkspace::hasSchemeHandler(const QString& scheme)
{
    return m_schemeHandlers.hasHandler(scheme);
}

} // namespace velmora

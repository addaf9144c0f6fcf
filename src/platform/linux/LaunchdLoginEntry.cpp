/*
 * Builds the text of an autostart entry and keeps the file on disk equal to it. Installing again
 * with the same program path finds identical bytes and writes nothing.
 */
#include "platform/linux/LaunchdLoginEntry.h"

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::LaunchdLoginEntry {

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/velmora-launchd.desktop");
}

QString contents(const QString& launchctlPath)
{
    // The argument is added outside execValue, after a space, so it stays a separate word of the
    // command.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora launchd\nNoDisplay=true\nExec=")
           + XdgAutostartLoginItem::execValue(launchctlPath) + QStringLiteral(" __login\n");
}

QString install(const QString& launchctlPath, const QString& path)
{
    // The read limit and the comparison both work on encoded bytes, as the file does.
    const QByteArray wanted = contents(launchctlPath).toUtf8();
    // Whatever is in the way and is not this entry (a FIFO, never waited on, included) is replaced.
    const RegularFileRead existing = readRegularFile(path, wanted.size());
    if (existing.ok() && existing.bytes == wanted) {
        return {};
    }
    // A folder failure is returned before any write is tried.
    const QString failure = createPrivateFolders(QFileInfo(path).path());
    if (!failure.isEmpty()) {
        return failure;
    }
    return writeFileAtomically(path, wanted, 0644);
}

} // namespace velmora::LaunchdLoginEntry

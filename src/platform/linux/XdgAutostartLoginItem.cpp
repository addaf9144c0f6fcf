#include "platform/linux/XdgAutostartLoginItem.h"

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velmora {

namespace {

// Characters that force quoting of an Exec argument (Desktop Entry Specification, "The Exec key").
bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Inside double quotes these four need a backslash.
bool needsBackslashInQuotes(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString desktopFilePath)
    : m_executablePath(std::move(executablePath))
    , m_desktopFilePath(std::move(desktopFilePath))
{
}

QString XdgAutostartLoginItem::defaultDesktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/velmora.desktop");
}

QString XdgAutostartLoginItem::execValue(const QString& program)
{
    QString argument;
    if (program.isEmpty() || std::any_of(program.begin(), program.end(), isReservedInExec)) {
        argument = QStringLiteral("\"");
        for (QChar c : program) {
            if (needsBackslashInQuotes(c)) {
                argument += u'\\';
            }
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    // "%" introduces field codes; a literal one is written twice.
    argument.replace(u'%', QStringLiteral("%%"));
    // The value is also a string value: its own escapes apply on top of the quoting, so a literal
    // backslash inside quotes ends up as four.
    QString value;
    for (QChar c : argument) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    // Only a regular file is an entry; a FIFO in its place is never waited on.
    constexpr qint64 limit = 16 * 1024 * 1024;
    const RegularFileRead read = readRegularFile(m_desktopFilePath, limit);
    if (!read.ok()) {
        return Status::NotRegistered;
    }
    bool inMainGroup = false;
    for (const QByteArray& bytes : read.bytes.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == QStringLiteral("Hidden")
            && line.mid(equals + 1).trimmed() == QStringLiteral("true")) {
            return Status::NotRegistered;
        }
    }
    return Status::Enabled;
}

QString XdgAutostartLoginItem::registerItem()
{
    const QString folderError = createPrivateFolders(QFileInfo(m_desktopFilePath).absolutePath());
    if (!folderError.isEmpty()) {
        return folderError;
    }
    const QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora\nExec=")
                             + execValue(m_executablePath) + u'\n';
    return writeFileAtomically(m_desktopFilePath, contents.toUtf8(), 0644);
}

QString XdgAutostartLoginItem::unregisterItem()
{
    if (::unlink(QFile::encodeName(m_desktopFilePath).constData()) != 0 && errno != ENOENT) {
        return QStringLiteral("Cannot remove ") + m_desktopFilePath + QStringLiteral(": ")
               + QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

} // namespace velmora

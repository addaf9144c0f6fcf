/*
 * Answers whether an installed application handles a URL scheme by walking the freedesktop lists
 * and the desktop files they name. hasHandler() first compares the modification times of the lists
 * and folders with those of the previous call, and only when a time changed or a scheme is new
 * does lookUp() read the lists. Each application id found there goes through desktopFileUsable(),
 * and the first usable one settles the answer. The cache changes without a lock, so one object
 * must not be asked from two threads at once.
 */
#include "platform/linux/XdgSchemeHandlers.h"

#include "core/files/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace velmora {

namespace {

// Only regular files are read (a FIFO in a user's folder is never waited on), and none larger than this.
constexpr qint64 kMaxEntryBytes = 16 * 1024 * 1024;

QString environmentPath(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// An empty variable counts as unset. Empty parts are dropped, so "/a::/b" gives "/a" and "/b",
// while ":" alone gives no folder at all, not the fallback.
QStringList environmentPaths(const char* name, const QString& fallback)
{
    return environmentPath(name, fallback).split(u':', Qt::SkipEmptyParts);
}

} // namespace

XdgSchemeHandlers::Dirs XdgSchemeHandlers::Dirs::fromEnvironment()
{
    const QString home = QDir::homePath();
    const QString configHome = environmentPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString dataHome = environmentPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    Dirs dirs;
    dirs.mimeappsFiles.append(configHome + QStringLiteral("/mimeapps.list"));
    for (const QString& dir : environmentPaths("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))) {
        dirs.mimeappsFiles.append(dir + QStringLiteral("/mimeapps.list"));
    }
    // The user's folder comes first, so that its copy of a desktop file is found before a
    // system-wide one with the same id.
    const QStringList dataDirs = QStringList{dataHome} +
                                 environmentPaths("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs) {
        dirs.mimeappsFiles.append(dir + QStringLiteral("/applications/mimeapps.list"));
        dirs.applicationDirs.append(dir + QStringLiteral("/applications"));
    }
    return dirs;
}

XdgSchemeHandlers::XdgSchemeHandlers(Dirs dirs)
    : m_dirs(std::move(dirs))
{
}

bool XdgSchemeHandlers::hasHandler(const QString& scheme)
{
    // Taken before any list is read: a change made during lookUp() then differs from the stored
    // times at the next call and clears the answers.
    const QList<QDateTime> now = signature();
    if (now != m_signature) {
        m_signature = now;
        m_answers.clear();
    }
    const auto cached = m_answers.constFind(scheme);
    if (cached != m_answers.cend()) {
        return *cached;
    }
    const bool answer = lookUp(scheme);
    m_answers.insert(scheme, answer);
    return answer;
}

QList<QDateTime> XdgSchemeHandlers::signature() const
{
    // A missing path reads as an invalid time, so creating it later changes the signature too.
    QList<QDateTime> times;
    for (const QStringList* paths : {&m_dirs.mimeappsFiles, &m_dirs.applicationDirs}) {
        for (const QString& path : *paths) {
            const QFileInfo info(path);
            times.append(info.exists() ? info.lastModified() : QDateTime());
        }
    }
    return times;
}

bool XdgSchemeHandlers::lookUp(const QString& scheme) const
{
    const QString key = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    for (const QString& path : m_dirs.mimeappsFiles) {
        const RegularFileRead read = readRegularFile(path, kMaxEntryBytes);
        if (!read.ok()) {
            continue;
        }
        QTextStream stream(read.bytes);
        QString section;
        while (!stream.atEnd()) {
            const QString line = stream.readLine().trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                section = line.mid(1, line.size() - 2);
                continue;
            }
            // Both groups count alike, since only the existence of a handler matters here and not
            // which one would be started.
            if (section != QStringLiteral("Default Applications") && section != QStringLiteral("Added Associations")) {
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0 || line.left(equals).trimmed() != key) {
                continue;
            }
            // "a.desktop;b.desktop;" gives two ids, and b.desktop still counts when a.desktop is
            // missing or hidden.
            for (const QString& id : line.mid(equals + 1).split(u';', Qt::SkipEmptyParts)) {
                if (desktopFileUsable(id.trimmed())) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool XdgSchemeHandlers::desktopFileUsable(const QString& id) const
{
    // The id is joined to each folder below, so one with a slash would name a path elsewhere than
    // directly in that folder.
    if (id.isEmpty() || id.contains(u'/')) {
        return false;
    }
    for (const QString& dir : m_dirs.applicationDirs) {
        const RegularFileRead read = readRegularFile(dir + u'/' + id, kMaxEntryBytes);
        if (!read.ok()) {
            continue;
        }
        // The first copy found along the data dirs decides, as desktop environments do.
        QTextStream stream(read.bytes);
        QString group;
        while (!stream.atEnd()) {
            const QString line = stream.readLine().trimmed();
            if (line.startsWith(u'[')) {
                group = line;
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (group == QStringLiteral("[Desktop Entry]") && equals > 0 &&
                line.left(equals).trimmed() == QStringLiteral("Hidden") &&
                line.mid(equals + 1).trimmed() == QStringLiteral("true")) {
                // Later folders are not searched: a hidden copy in the user's folder switches off
                // a system-wide one.
                return false;
            }
        }
        return true;
    }
    return false;
}

} // namespace velmora

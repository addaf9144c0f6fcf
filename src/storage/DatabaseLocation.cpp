/*
 * Picks one folder by precedence and returns its path together with the result of preparing it. A
 * test run returns early, so it never reaches VELMORA_DB_DIR or the user's data folder. The path
 * is filled in even when preparation failed, which lets the caller name the folder in its report.
 */
#include "storage/DatabaseLocation.h"

#include "core/files/AtomicFile.h"
#include "core/files/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The temporary folder is shared between users: a folder someone else planted there (or a link to one)
// must not receive the database.
QString checkTestFolder(const QString& path)
{
    struct stat st{};
    // lstat examines a link itself rather than its target, so a link to a folder fails the S_ISDIR
    // test below.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT) {
            return createPrivateFolders(path);
        }
        return QStringLiteral("Cannot inspect %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return QStringLiteral("%1 is not a folder of the current user").arg(path);
    }
    return {};
}

} // namespace

DatabaseFolder prepareDatabaseFolder()
{
    if (qEnvironmentVariableIsSet("XCTestConfigurationFilePath")) {
        const QString path =
            QDir::tempPath() + u"/VelmoraTests-" + QString::number(QCoreApplication::applicationPid());
        return {path, checkTestFolder(path)};
    }
    QString path;
    if (!qEnvironmentVariableIsEmpty("VELMORA_DB_DIR")) {
        // An absolute value passes through unchanged; with /home/u as current folder, "data/../db"
        // becomes /home/u/db after cleanPath below.
        path = QDir::current().absoluteFilePath(expandTilde(qEnvironmentVariable("VELMORA_DB_DIR")));
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) {
            return {{}, QStringLiteral("The user's data folder cannot be determined")};
        }
        path = base + u"/Velmora";
    }
    path = QDir::cleanPath(path);
    return {path, createPrivateFolders(path)};
}

} // namespace velmora

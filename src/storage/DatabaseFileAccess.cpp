/*
 * Guards the database on two sides: other users' access to its files, and this process's own
 * ability to write it. The first function works on the file system alone, so it can run before
 * SQLite opens anything; the second needs a pool that is already open. Both return a message
 * instead of throwing for the failures they detect, with an empty text meaning to carry on.
 */
#include "storage/DatabaseFileAccess.h"

#include "storage/sql/DatabaseError.h"
#include "storage/sql/Pool.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(databaseFileLog, "com.velmora.DatabaseFile")

QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString makeDatabaseFilesPrivate(const QString& databasePath)
{
    const QByteArray name = QFile::encodeName(databasePath);
    // O_EXCL makes creation fail with EEXIST when the name is taken, so an existing database goes
    // on to the loop below untouched.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        // Anything but an existing file (a folder in the way, no write access) is for SQLite to report.
        return {};
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = name + suffix;
        struct stat st{};
        // Missing side files are normal, and another owner's file could not be changed anyway;
        // neither is an error.
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        const mode_t mode = st.st_mode & 07777;
        // Masking can only remove bits: 0644 becomes 0600, while 0400 stays 0400 and is skipped.
        const mode_t narrowed = mode & 0600;
        if (narrowed == mode) {
            continue;
        }
        if (::chmod(path.constData(), narrowed) != 0) {
            return systemError(QStringLiteral("Cannot make private"), QFile::decodeName(path));
        }
        qCInfo(databaseFileLog, "Made %s private (mode %o, was %o)", path.constData(), unsigned(narrowed),
               unsigned(mode));
    }
    return {};
}

QString checkDatabaseWritable(Pool& pool)
{
    try {
        pool.withWriter([](Connection& writer) {
            writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
            writer.execute(QStringLiteral("CREATE TABLE velmora_write_check (x)"));
            writer.execute(QStringLiteral("ROLLBACK"));
        });
    } catch (const DatabaseError& error) {
        // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
        // 517 & 0xff gives 5, SQLITE_BUSY.
        const int primary = error.resultCode() & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            qCWarning(databaseFileLog, "Write check skipped, another process is writing: %s",
                      qUtf8Printable(error.message()));
            return {};
        }
        return QStringLiteral("The database cannot be written (%1): %2").arg(error.message(), pool.path());
    }
    return {};
}

} // namespace velmora

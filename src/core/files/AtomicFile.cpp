/*
 * Replaces files so that a reader of the path finds either the old contents or the complete new
 * ones, and creates missing folders private to their owner. Both functions report failure as text
 * built from errno. Neither calls the other, so a target's folder must exist before it is written
 * to.
 */
#include "core/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

QString errnoText(const QString& what, const QString& path, int error)
{
    return what + QStringLiteral(" ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString writeFileAtomically(const QString& path, const QByteArray& contents, mode_t mode)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString tempPath;
    int fd = -1;
    // Only a name collision is retried, each time with a new random name; other errors end the
    // loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
                   + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        fd = ::open(QFile::encodeName(tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
        if (fd < 0 && errno != EEXIST) {
            return errnoText(QStringLiteral("Cannot create"), tempPath, errno);
        }
    }
    if (fd < 0) {
        return errnoText(QStringLiteral("Cannot create"), tempPath, EEXIST);
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    auto fail = [&](const QString& what, const QString& subject) {
        // Saved first, because close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return errnoText(what, subject, error);
    };
    // The umask may have removed bits from the mode given to open.
    if (::fchmod(fd, mode) != 0) {
        return fail(QStringLiteral("Cannot set the mode of"), tempPath);
    }
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        // write may take only part of the data, so the loop advances by what was accepted; an
        // interrupted call is repeated from the same position.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(QStringLiteral("Cannot write"), tempPath);
        }
        data += written;
        left -= written;
    }
    // Flushed before the rename, so a crash cannot leave the target name on data that never
    // reached the disk.
    if (::fsync(fd) != 0) {
        return fail(QStringLiteral("Cannot flush"), tempPath);
    }
    // The temporary file shares the target's folder because rename cannot cross file systems.
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        return fail(QStringLiteral("Cannot replace"), path);
    }
    ::close(fd);
    return {};
}

QString createPrivateFolders(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QByteArray name = QFile::encodeName(current);
        struct stat st{};
        // stat follows links, so a link to a folder counts as one. Any stat failure falls through
        // to mkdir, whose error is the one reported.
        if (::stat(name.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                return errnoText(QStringLiteral("Cannot create folder"), current, ENOTDIR);
            }
            continue;
        }
        // EEXIST is accepted because another process may create the folder after the stat.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            return errnoText(QStringLiteral("Cannot create folder"), current, errno);
        }
        // mkdir applies the umask; the folder must end up exactly 0700.
        if (::chmod(name.constData(), 0700) != 0) {
            return errnoText(QStringLiteral("Cannot set the mode of"), current, errno);
        }
    }
    return {};
}

} // namespace velmora

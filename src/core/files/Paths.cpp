/*
 * Splits a tilde path at its first slash into user name and rest, then puts the home folder before
 * the rest.
 */
#include "core/files/Paths.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace velmora {

namespace {

QString homeOfUser(const QString& name)
{
    const QByteArray user = name.toLocal8Bit();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // An unknown user can return 0 with a null result, so both are checked.
    if (::getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(result->pw_dir);
}

} // namespace

QString expandTilde(const QString& path)
{
    if (!path.startsWith(u'~')) {
        return path;
    }
    const qsizetype slash = path.indexOf(u'/');
    // A length of -1 takes everything after the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    const QString home = user.isEmpty() ? QDir::homePath() : homeOfUser(user);
    if (home.isEmpty()) {
        return path;
    }
    return home + rest;
}

} // namespace velmora

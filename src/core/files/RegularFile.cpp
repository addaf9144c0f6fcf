#include "core/files/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

RegularFileRead outcome(RegularFileRead::Status status, int error = 0)
{
    RegularFileRead result;
    result.status = status;
    result.error = error;
    return result;
}

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

QString RegularFileRead::description(const QString& path) const
{
    const auto system = [&](const char* what) -> QString {
        return QString::fromLatin1(what) + u' ' + path + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(error));
    };
    switch (status) {
    case Status::Read:
        break;
    case Status::Missing:
    case Status::Failed:
        return system("Cannot read");
    case Status::Folder:
        return path + QStringLiteral(" is a folder, not a file");
    case Status::NotRegular:
        return path + QStringLiteral(" is not a regular file");
    case Status::TooLarge:
        return path + QStringLiteral(" is too large to read");
    }
    return {};
}

OpenedRegularFile::OpenedRegularFile(OpenedRegularFile&& other) noexcept
    : status(other.status)
    , fd(std::exchange(other.fd, -1))
    , error(other.error)
{
}

OpenedRegularFile::~OpenedRegularFile()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

OpenedRegularFile openRegularFile(const QString& path)
{
    const auto fail = [](RegularFileRead::Status status, int error) {
        OpenedRegularFile failed;
        failed.status = status;
        failed.error = error;
        return failed;
    };
    const auto missingOr = [](int error) {
        return error == ENOENT || error == ENOTDIR ? RegularFileRead::Status::Missing : RegularFileRead::Status::Failed;
    };
    const auto judged = [](const struct stat& st) {
        return S_ISDIR(st.st_mode)   ? RegularFileRead::Status::Folder
               : S_ISREG(st.st_mode) ? RegularFileRead::Status::Read
                                     : RegularFileRead::Status::NotRegular;
    };
    const QByteArray name = QFile::encodeName(path);
    // O_PATH names the file without opening it for reading or writing; a FIFO gains no reader by it.
    const Descriptor located{::open(name.constData(), O_PATH | O_CLOEXEC)};
    if (located.fd < 0) {
        const int error = errno;
        return fail(missingOr(error), error);
    }
    struct stat st
    {
    };
    if (::fstat(located.fd, &st) != 0) {
        return fail(RegularFileRead::Status::Failed, errno);
    }
    if (const RegularFileRead::Status status = judged(st); status != RegularFileRead::Status::Read) {
        return fail(status, status == RegularFileRead::Status::Folder ? EISDIR : 0);
    }
    // Reopened through the located file itself, so a path swapped meanwhile cannot slip a FIFO in.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(located.fd);
    OpenedRegularFile opened;
    opened.fd = ::open(self.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (opened.fd >= 0) {
        opened.status = RegularFileRead::Status::Read;
        return opened;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        return fail(RegularFileRead::Status::Failed, errno);
    }
    // No /proc (a chroot, a minimal container): the path itself is opened, after the look above, without
    // waiting on whatever may have taken its place since, and kept only if it is still a regular file. Only a
    // swap in that moment could make this process a FIFO's reader for an instant.
    opened.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (opened.fd < 0) {
        const int error = errno;
        return fail(missingOr(error), error);
    }
    if (::fstat(opened.fd, &st) != 0) {
        return fail(RegularFileRead::Status::Failed, errno);
    }
    if (const RegularFileRead::Status status = judged(st); status != RegularFileRead::Status::Read) {
        return fail(status, status == RegularFileRead::Status::Folder ? EISDIR : 0);
    }
    const int flags = ::fcntl(opened.fd, F_GETFL);
    if (flags < 0 || ::fcntl(opened.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail(RegularFileRead::Status::Failed, errno);
    }
    opened.status = RegularFileRead::Status::Read;
    return opened;
}

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes)
{
    const OpenedRegularFile file = openRegularFile(path);
    if (!file.ok()) {
        return outcome(file.status, file.error);
    }
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0) {
        return outcome(RegularFileRead::Status::Failed, errno);
    }
    if (st.st_size > maxBytes) {
        return outcome(RegularFileRead::Status::TooLarge);
    }
    RegularFileRead result = outcome(RegularFileRead::Status::Read);
    result.bytes.reserve(static_cast<qsizetype>(st.st_size));
    // The size from fstat is only a hint: the file may grow while it is read.
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return outcome(RegularFileRead::Status::Failed, errno);
        }
        if (count == 0) {
            break;
        }
        if (result.bytes.size() + count > maxBytes) {
            return outcome(RegularFileRead::Status::TooLarge);
        }
        result.bytes.append(buffer, count);
    }
    return result;
}

} // namespace velmora

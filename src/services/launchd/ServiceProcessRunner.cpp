/*
 * Runs one child program to its end and hands back its status and the start of its output. The
 * output goes through a temporary file rather than a pipe, so the child can't stall on a full pipe
 * and the parent can simply poll for its exit before reading anything. Each call opens its own
 * uniquely named file and keeps its descriptors in local guards, so concurrent calls share nothing
 * but the constant timeout.
 */
#include "services/launchd/ServiceProcessRunner.h"

#include "core/launchd/ServiceError.h"
#include "core/launchd/Utf8Repair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace {

// Takes the error number as an argument because posix_spawn returns its error, while the other
// calls leave theirs in errno.
ServicePlatformError platformError(const QString& what, int error)
{
    return ServicePlatformError(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

/** Closes a descriptor once; errors on close are ignored. */
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

/** Removes the output file on every way out; a failure to remove it is ignored. */
struct RemoveOnExit
{
    QByteArray path;
    ~RemoveOnExit() { ::unlink(path.constData()); }
};

// An exit with code 3 gives 3; a child ended by SIGKILL gives 9.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return WTERMSIG(waitStatus);
    }
    return waitStatus;
}

} // namespace

ServiceProcessRunner::ServiceProcessRunner(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

ServiceProcessResult ServiceProcessRunner::run(const QString& executable, const QStringList& arguments) const
{
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velmora-control-")
                                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // O_EXCL with O_NOFOLLOW refuses a path that already exists, even as a symbolic link.
    // O_CLOEXEC keeps a child spawned meanwhile by another thread from inheriting the descriptor;
    // the dup2 copies made below don't carry that flag.
    Descriptor output{::open(path.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600)};
    if (output.fd < 0) {
        throw ServiceError(QStringLiteral("制御用の出力ファイルを作成できませんでした。"));
    }
    // Set up only after the open succeeded, so a failed creation never unlinks a file this call
    // didn't make.
    const RemoveOnExit removal{path};

    std::vector<QByteArray> argumentBytes;
    argumentBytes.push_back(QFile::encodeName(executable));
    for (const QString& argument : arguments) {
        argumentBytes.push_back(argument.toUtf8());
    }
    // These pointers lead into argumentBytes, which must not grow or change until the spawn has
    // returned.
    std::vector<char*> argv;
    for (QByteArray& bytes : argumentBytes) {
        argv.push_back(bytes.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // One descriptor for both streams, so they interleave in the order the child wrote them.
    posix_spawn_file_actions_adddup2(&actions, output.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, output.fd, 2);
    // File actions run in the order added, so this must follow the dup2 calls: it closes output.fd
    // itself in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argumentBytes.front().constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw platformError(QStringLiteral("Cannot start ") + executable, spawned);
    }

    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    int waitStatus = 0;
    pid_t reaped = 0;
    // The child is checked before the clock, so one that has ended by the last poll still counts
    // as finished.
    while ((reaped = ::waitpid(pid, &waitStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reaped == 0) {
        ::kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Until waitpid has reaped the child its pid can't be reused, so SIGKILL can't hit another
        // process. The blocking wait afterwards leaves no zombie.
        if (::waitpid(pid, &waitStatus, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
        }
        throw ServiceError(QFileInfo(executable).fileName() + QStringLiteral(" timed out."));
    }
    if (reaped < 0) {
        throw platformError(QStringLiteral("Cannot wait for ") + executable, errno);
    }

    // A new open starts at offset 0; the first descriptor is write-only.
    Descriptor reader{::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (reader.fd < 0) {
        throw platformError(QStringLiteral("Cannot read the output of ") + executable, errno);
    }
    std::string bytes(static_cast<std::size_t>(outputLimit), '\0');
    std::size_t filled = 0;
    // Reads until end of file or a full buffer: 300,000 bytes of output are cut to 262,144, while
    // 1,000 bytes end with a read of 0.
    while (filled < bytes.size()) {
        const ssize_t n = ::read(reader.fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw platformError(QStringLiteral("Cannot read the output of ") + executable, errno);
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    // The cut at the limit can fall inside a multi-byte character, hence the repair before
    // decoding.
    return {statusOf(waitStatus), QString::fromStdString(repairUtf8(bytes))};
}

} // namespace velmora

/*
 * Finds out from /proc whether a job's process group still runs, and signals or stops it without
 * hitting a stranger that reuses the number. A group is known by its leader's pid together with
 * the leader's start ticks: ofLeader records both, and alive compares them with fresh stat reads
 * on each call. signal sends only after alive agrees, and stop combines signal with a polling
 * wait. The supervisor is identified differently, by its command line, while a pidfd holds on to
 * the process.
 */
#include "launchctl/JobGroup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::launchd {

namespace {

struct ProcStat
{
    char state = '?';
    pid_t group = 0;
    std::uint64_t startTicks = 0;
};

/** Reads one small /proc file whole; false when it cannot be opened. */
bool readProcFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    text.clear();
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The cap is tested after appending, so the text can pass 64 KiB by at most one buffer.
        if (text.size() > 64 * 1024) {
            break;
        }
    }
    ::close(fd);
    return true;
}

// On false, some fields may already be overwritten, so the result counts only after true.
bool readStat(pid_t pid, ProcStat& stat)
{
    std::string text;
    if (!readProcFile("/proc/" + std::to_string(pid) + "/stat", text)) {
        return false;
    }
    // The command name in parentheses may hold spaces and parentheses itself: fields start after the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    // For "77 (a) b) S 1 77 ..." the last ')' leaves " S 1 77 ...", so field 3 is S and field 5 is
    // 77.
    const char* cursor = text.c_str() + close + 1;
    // Field 3 is the state, 5 the process group, 22 the start time.
    for (int field = 3; field <= 22; ++field) {
        while (*cursor == ' ') {
            ++cursor;
        }
        if (*cursor == '\0') {
            return false;
        }
        char* end = nullptr;
        if (field == 3) {
            stat.state = *cursor;
        } else if (field == 5) {
            stat.group = static_cast<pid_t>(std::strtol(cursor, &end, 10));
        } else if (field == 22) {
            stat.startTicks = std::strtoull(cursor, &end, 10);
        }
        while (*cursor != ' ' && *cursor != '\0') {
            ++cursor;
        }
    }
    return true;
}

bool running(const ProcStat& stat)
{
    return stat.state != 'Z' && stat.state != 'X' && stat.state != 'x';
}

// Tests the group before the clock, so a zero limit still gets one check.
bool waitUntilEnded(const JobGroup& group, std::chrono::steady_clock::duration limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (group.alive()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

std::uint64_t processStartTicks(pid_t pid)
{
    ProcStat stat;
    return pid > 0 && readStat(pid, stat) ? stat.startTicks : 0;
}

JobGroup JobGroup::ofLeader(pid_t leader)
{
    const std::uint64_t start = processStartTicks(leader);
    // The empty group has id 0, which alive() reports as ended and signal() refuses.
    return start != 0 ? JobGroup{leader, start} : JobGroup{};
}

bool JobGroup::alive() const
{
    // These ids must not reach kill(): -1 addresses every process the user may signal, and 0 the
    // caller's own group.
    if (id <= 1 || startTicks == 0) {
        return false;
    }
    ProcStat leader;
    if (readStat(id, leader)) {
        if (leader.startTicks != startTicks) {
            return false;
        }
        if (running(leader) && leader.group == id) {
            return true;
        }
    }
    // The leader is gone or a zombie; what it started may still be running in its group.
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || end == entry->d_name || *end != '\0') {
            continue;
        }
        ProcStat member;
        // Members descend from the leader, so none started earlier; equal ticks are possible
        // because a tick is coarse.
        if (readStat(static_cast<pid_t>(pid), member) && member.group == id && running(member)
            && member.startTicks >= startTicks) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

bool JobGroup::signal(int sig) const
{
    return alive() && ::kill(-id, sig) == 0;
}

bool JobGroup::stop(int exitTimeoutSeconds) const
{
    if (!signal(SIGTERM)) {
        return !alive();
    }
    // A negative time-out counts as 0, which means one check and then KILL.
    if (waitUntilEnded(*this, std::chrono::seconds(std::max(exitTimeoutSeconds, 0)))) {
        return true;
    }
    signal(SIGKILL);
    return waitUntilEnded(*this, std::chrono::seconds(5));
}

bool signalSupervisor(pid_t pid, const std::string& label, int sig)
{
    if (pid <= 1 || pid == ::getpid()) {
        return false;
    }
    // The pidfd pins the process: the command line read below belongs to the one the signal goes to.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ENOSYS means the kernel has no pidfd_open, and plain kill() is used below; other errors,
    // such as a vanished pid, end here.
    if (pidfd < 0 && errno != ENOSYS) {
        return false;
    }
    std::string cmdline;
    const bool read = readProcFile("/proc/" + std::to_string(pid) + "/cmdline", cmdline);
    // Arguments in cmdline end in NUL. Including the final one makes the label match whole, so
    // "a.b" does not match "a.b.c".
    const std::string expected = std::string("__supervise") + '\0' + label + '\0';
    const std::size_t first = cmdline.find('\0');
    const bool ours = read && first != std::string::npos && cmdline.compare(first + 1, expected.size(), expected) == 0;
    bool sent = false;
    if (ours) {
        sent = pidfd >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0 : ::kill(pid, sig) == 0;
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    return sent;
}

} // namespace velmora::launchd

/*
 * Keeps the program's state in small files: a JSON record and a lock file per job in a runtime
 * folder, and the overrides in a persistent one. Records and overrides pass through flat JSON text
 * and are replaced by a rename, so a reader finds the old contents or the new, never half of each.
 * Whether a job is supervised is read from the flock on its lock file; the process group in its
 * record only tells whether a job without a supervisor still runs. The record and override methods
 * take no StateLock themselves, so a caller that reads, changes and writes must hold one across
 * the whole sequence.
 */
#include "launchctl/LaunchdState.h"

#include "launchctl/FlatJson.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::launchd {

namespace {

std::string errnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string homeFolder()
{
    // An empty HOME counts as unset, so the password database is asked next.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

/** The folder must be a real directory (not a link) owned by this user; else the state is not ours. */
void checkOwnedDirectory(const std::string& path)
{
    struct stat st{};
    // lstat describes a link itself, so even a link to a directory of this user fails the S_ISDIR
    // test below.
    if (::lstat(path.c_str(), &st) != 0) {
        throw StateError{errnoText("cannot inspect state folder", path)};
    }
    if (!S_ISDIR(st.st_mode)) {
        throw StateError{"state folder " + path + " is not a directory"};
    }
    if (st.st_uid != ::getuid()) {
        throw StateError{"state folder " + path + " is owned by another user"};
    }
}

} // namespace

namespace files {

std::optional<std::string> read(const std::string& path, std::size_t limit)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and fstat then rejects
    // it. Unlike openRegular, this follows symbolic links.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file counts as nothing. Were a refused open treated alike, overrides()
        // would report an unreadable file as having no overrides.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw StateError{errnoText("cannot open", path)};
    }
    struct stat st{};
    // Tested on the open descriptor rather than the path, so the file inspected is the one that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw StateError{path + " is not a regular file"};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            throw StateError{errnoText("cannot read", path)};
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Tested after each chunk, so a file of exactly `limit` bytes passes and memory exceeds
        // the limit by at most one 64 KiB buffer.
        if (bytes.size() > limit) {
            ::close(fd);
            throw StateError{path + " is larger than " + std::to_string(limit) + " bytes"};
        }
    }
    ::close(fd);
    return bytes;
}

int openRegular(const std::string& path, int flags, mode_t mode, struct stat* info)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno. StateLock relies on EINVAL to choose its
        // message.
        errno = EINVAL;
        return -1;
    }
    if (info != nullptr) {
        *info = st;
    }
    return fd;
}

void writeAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    const std::size_t slash = path.rfind('/');
    // The temporary file must share the target's folder because rename cannot cross file systems.
    // For "/x" the folder is empty and the name becomes "/.tmp-…", still in the root.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::random_device random;
    std::string temporary;
    int fd = -1;
    // Only a name already taken (EEXIST) is worth another try, up to 16 times; other errors would
    // come back with any name.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + "/.tmp-" + std::to_string(random()) + std::to_string(::getpid());
        fd = openRegular(temporary, O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw StateError{errnoText("cannot create a temporary file for", path)};
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as a failure too, or the loop could go round without progress.
        if (n <= 0) {
            // The text is built first because close and unlink may overwrite errno.
            const std::string message = errnoText("cannot write", temporary);
            ::close(fd);
            ::unlink(temporary.c_str());
            throw StateError{message};
        }
        written += static_cast<std::size_t>(n);
    }
    // The file is created 0600 and gets its exact mode here, untouched by the umask. The result of
    // close counts as well, since some file systems report a failed write only then, and `path`
    // must not be replaced by incomplete data.
    if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) {
        const std::string message = errnoText("cannot finish", temporary);
        ::unlink(temporary.c_str());
        throw StateError{message};
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = errnoText("cannot replace", path);
        ::unlink(temporary.c_str());
        throw StateError{message};
    }
}

// Works through the prefixes of the path: "/a/b" gives "" (skipped), "/a", then "/a/b".
void createPrivateFolders(const std::string& path)
{
    std::string current;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        current = path.substr(0, end);
        start = end + 1;
        if (current.empty()) {
            continue;
        }
        // The umask can take bits from mkdir's mode, so a folder just made gets a chmod; one that
        // was already there is not touched.
        if (::mkdir(current.c_str(), 0700) == 0) {
            ::chmod(current.c_str(), 0700);
        } else if (errno != EEXIST) {
            throw StateError{errnoText("cannot create folder", current)};
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST is also the answer when a plain file has the name, so the end result is checked. stat
    // accepts a link to a directory here.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw StateError{path + " is not a directory"};
    }
}

void appendDiagnostic(const std::string& line)
{
    try {
        const std::string folder = persistentStateDir();
        createPrivateFolders(folder);
        const std::string path = folder + "/launchd.log";
        // Whatever else stands there (a FIFO, a device, a link) is left alone and the line dropped: a
        // supervisor waiting here would stop supervising, and the caller of a verb would hang.
        struct stat st{};
        // O_APPEND puts each write at the current end, so several supervisors can share the log
        // without overwriting one another. After the truncation below, it also makes the next line
        // start at offset 0.
        const int fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND, 0600, &st);
        if (fd < 0) {
            return;
        }
        if (st.st_size > 1024 * 1024 && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return;
        }
        const std::time_t now = std::time(nullptr);
        char stamp[32];
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
        const std::string text = stamp + line + "\n";
        // The whole line goes out in a single write, so that lines of other processes do not land
        // in the middle of it.
        const ssize_t ignored = ::write(fd, text.data(), text.size());
        (void)ignored;
        ::close(fd);
    } catch (const StateError&) {
        // Diagnostics are best effort; the job's own state decides the exit codes.
    }
}

} // namespace files

std::optional<JobRecord> parseJobRecord(std::string_view text, const std::string& label)
{
    const std::optional<FlatJson> json = parseFlatJson(text);
    if (!json) {
        return std::nullopt;
    }
    // A missing key and a value of another type both read as an empty string; `number` below
    // treats them alike as no value.
    const auto string = [&](const char* key) {
        const auto it = json->find(key);
        const std::string* value = it != json->end() ? std::get_if<std::string>(&it->second) : nullptr;
        return value != nullptr ? *value : std::string();
    };
    const auto number = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = json->find(key);
        const std::int64_t* value = it != json->end() ? std::get_if<std::int64_t>(&it->second) : nullptr;
        return value != nullptr ? std::optional(*value) : std::nullopt;
    };
    // A damaged record must not turn into kill(-1) or into another process's id by truncation.
    const auto processId = [&](const char* key) -> pid_t {
        const std::optional<std::int64_t> value = number(key);
        // For example, 4294967297 would shrink to 1 in a 32-bit pid_t; it is above the maximum, so
        // it reads as 0.
        return value && *value > 0 && *value <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(*value) : 0;
    };
    JobRecord record;
    record.label = string("label");
    // A record without a label fails here too, unless the label asked for is itself empty.
    if (record.label != label) {
        return std::nullopt;
    }
    record.plistPath = string("path");
    record.plistXml = string("plist");
    record.supervisorPid = processId("supervisor");
    record.pid = processId("pid");
    record.pidStart = static_cast<std::uint64_t>(std::max<std::int64_t>(number("pidStart").value_or(0), 0));
    // Stays empty when the record holds null, so a job that has not ended yet differs from one
    // that ended with 0.
    record.lastExitCode = number("lastExitCode");
    record.runs = number("runs").value_or(0);
    const auto stopping = json->find("stopping");
    record.stopping = stopping != json->end() && std::holds_alternative<bool>(stopping->second)
                      && std::get<bool>(stopping->second);
    return record;
}

// Stricter than parseJobRecord: one unknown entry rejects the whole text. setOverride rewrites the
// file from this map, so an entry merely skipped here would be lost at the next change.
std::map<std::string, bool> parseOverrides(std::string_view text, const std::string& path)
{
    const std::optional<FlatJson> json = parseFlatJson(text);
    if (!json) {
        throw StateError{path + " is not a JSON object of overrides"};
    }
    std::map<std::string, bool> result;
    for (const auto& [label, value] : *json) {
        const std::string* word = std::get_if<std::string>(&value);
        if (word == nullptr || (*word != "disabled" && *word != "enabled")) {
            throw StateError{path + " holds an unknown override for " + label};
        }
        result[label] = *word == "disabled";
    }
    return result;
}

std::string persistentStateDir()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative or empty XDG_STATE_HOME is ignored, since it would make the folder depend on the
    // current directory.
    const std::string base = state != nullptr && *state == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + "/velmora-launchd";
}

// Creates the runtime folder and its jobs folder, but only computes the persistent path;
// setOverride and appendDiagnostic create that folder when they need it.
LaunchdState::LaunchdState()
    : m_stateDir(persistentStateDir())
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') {
        checkOwnedDirectory(runtime);
        m_runtimeDir = std::string(runtime) + "/velmora-launchd";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
        // The temporary folder may be shared between users, so the name carries the user id: uid
        // 1000 gets "/tmp/velmora-launchd-1000" when TMPDIR is not set.
        m_runtimeDir = base + "/velmora-launchd-" + std::to_string(::getuid());
    }
    if (::mkdir(m_runtimeDir.c_str(), 0700) == 0) {
        ::chmod(m_runtimeDir.c_str(), 0700);
    } else if (errno != EEXIST) {
        throw StateError{errnoText("cannot create state folder", m_runtimeDir)};
    }
    // EEXIST says only that something has this name, so its type and owner are checked before
    // anything is created inside.
    checkOwnedDirectory(m_runtimeDir);
    if (::mkdir(jobsDir().c_str(), 0700) != 0 && errno != EEXIST) {
        throw StateError{errnoText("cannot create state folder", jobsDir())};
    }
    checkOwnedDirectory(jobsDir());
}

// A record that is unreadable, over 4 MiB or malformed reads as nothing, just like a missing one,
// so callers cannot tell these cases apart.
std::optional<JobRecord> LaunchdState::readRecord(const std::string& label) const
{
    std::optional<std::string> text;
    try {
        text = files::read(recordPath(label), 4 * 1024 * 1024);
    } catch (const StateError&) {
        return std::nullopt;
    }
    if (!text) {
        return std::nullopt;
    }
    return parseJobRecord(*text, label);
}

bool LaunchdState::jobLockHeld(const std::string& label) const
{
    // The supervisor holds its job lock for its whole life: a lock anyone can take means it is gone.
    // This cannot be fooled by a reused process id.
    const int fd = files::openRegular(jobLockPath(label), O_RDWR);
    if (fd < 0) {
        return false;
    }
    // This open has its own lock state, so it conflicts even with a lock held elsewhere in the
    // same process. If the lock is obtained, the close below gives it back; errors other than
    // EWOULDBLOCK count as not held.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The const covers only the object: this call can delete the job's files. With the lock held, the
// result may still be empty if the record cannot be read.
std::optional<JobRecord> LaunchdState::liveRecord(const std::string& label) const
{
    std::optional<JobRecord> record = readRecord(label);
    if (jobLockHeld(label)) {
        return record;
    }
    // An unreadable record ends here too and is deleted together with its lock file, as it names
    // no group that could be stopped.
    if (!record || !record->jobGroup().alive()) {
        removeRecord(label);
    }
    return std::nullopt;
}

// Complements liveRecord without deleting anything: a held lock makes the record live, a free lock
// with a running group makes it an orphan, and otherwise neither returns it.
std::optional<JobRecord> LaunchdState::orphan(const std::string& label) const
{
    std::optional<JobRecord> record = readRecord(label);
    if (!record || jobLockHeld(label) || !record->jobGroup().alive()) {
        return std::nullopt;
    }
    return record;
}

bool LaunchdState::isJobLock(const std::string& label, int lockFd) const
{
    struct stat path{};
    struct stat open{};
    // Inode numbers are unique only within one device, so both are compared. The old inode cannot
    // be reused while `lockFd` is open, and a lock file already removed makes lstat fail, which
    // gives false.
    return ::lstat(jobLockPath(label).c_str(), &path) == 0 && ::fstat(lockFd, &open) == 0
           && path.st_dev == open.st_dev && path.st_ino == open.st_ino;
}

void LaunchdState::writeRecord(const JobRecord& record) const
{
    FlatJson json;
    json["label"] = record.label;
    json["path"] = record.plistPath;
    json["plist"] = record.plistXml;
    json["supervisor"] = static_cast<std::int64_t>(record.supervisorPid);
    // Without a running process, null is written, which parseJobRecord reads back as 0; the start
    // time is then cleared with it.
    json["pid"] = record.pid > 0 ? JsonScalar(static_cast<std::int64_t>(record.pid)) : JsonScalar();
    json["pidStart"] = static_cast<std::int64_t>(record.pid > 0 ? record.pidStart : 0);
    json["lastExitCode"] = record.lastExitCode ? JsonScalar(*record.lastExitCode) : JsonScalar();
    json["runs"] = record.runs;
    json["stopping"] = record.stopping;
    files::writeAtomically(recordPath(record.label), writeFlatJson(json), 0600);
}

// Unlinking the lock file does not release a flock on it. The holder keeps the old inode, while a
// later bootstrap creates a new file at the same path; isJobLock tells the two apart. Files
// already gone are no error.
void LaunchdState::removeRecord(const std::string& label) const
{
    ::unlink(recordPath(label).c_str());
    ::unlink(jobLockPath(label).c_str());
}

std::map<std::string, bool> LaunchdState::overrides() const
{
    const std::optional<std::string> text = files::read(overridesPath(), 4 * 1024 * 1024);
    if (!text) {
        return {};
    }
    return parseOverrides(*text, overridesPath());
}

// Rewrites the whole file from what it has just read, so two changes at once without a StateLock
// could lose one. Enabling stores an explicit "enabled" instead of dropping the entry, and a
// malformed file throws before anything is written.
void LaunchdState::setOverride(const std::string& label, bool disabled) const
{
    std::map<std::string, bool> current = overrides();
    current[label] = disabled;
    FlatJson json;
    for (const auto& [name, off] : current) {
        json[name] = std::string(off ? "disabled" : "enabled");
    }
    const std::string path = overridesPath();
    files::createPrivateFolders(path.substr(0, path.rfind('/')));
    files::writeAtomically(path, writeFlatJson(json), 0600);
}

StateLock::StateLock(const LaunchdState& state)
{
    const std::string path = state.runtimeDir() + "/lock";
    m_fd = files::openRegular(path, O_RDWR | O_CREAT);
    if (m_fd < 0) {
        throw StateError{errno == EINVAL ? "the state lock " + path + " is not a regular file"
                                         : errnoText("cannot open the state lock", path)};
    }
    // The steady clock keeps the 3 seconds right even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // flock has no timeout of its own, so it is tried every 5 ms. A second StateLock in a process
    // that already holds one opens the file anew, waits the full 3 seconds and throws, so locks
    // must not be nested.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            throw StateError{"timed out waiting for the state lock " + path};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The lock file stays in place: if it were unlinked, a waiter with the old file open and a
// newcomer creating a fresh one could both hold the lock.
StateLock::~StateLock()
{
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

} // namespace velmora::launchd

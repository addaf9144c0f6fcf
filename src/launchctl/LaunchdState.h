#pragma once

#include "launchctl/JobGroup.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace velmora::launchd {

/** A failure of the program's own state; the English text goes to stderr with a stable exit code. */
struct StateError
{
    std::string message;
};

/** Files of the program: plain POSIX, no Qt. Every function throws StateError with an English text. */
namespace files {

/** The whole file, at most `limit` bytes; nothing when it does not exist. Throws for other errors. */
std::optional<std::string> read(const std::string& path, std::size_t limit);
/** Temporary file in the same folder (O_EXCL, O_NOFOLLOW), mode set before the rename over `path`. */
void writeAtomically(const std::string& path, const std::string& bytes, mode_t mode);
/** Creates the missing folders of `path`, each 0700; existing ones stay as they are. */
void createPrivateFolders(const std::string& path);
/**
 * Opens a file the program writes or locks, adding O_NONBLOCK, O_NOFOLLOW and O_CLOEXEC to `flags`: a FIFO
 * without a reader fails at once instead of waiting, a symbolic link is not followed, and only a regular
 * file is kept, as fstat finds the opened descriptor (anything else is closed: -1 with errno EINVAL).
 * The descriptor stays non-blocking, which changes nothing for a regular file. `info`, when given, gets
 * that fstat.
 */
int openRegular(const std::string& path, int flags, mode_t mode = 0600, struct stat* info = nullptr);
/**
 * Appends one line to the program's own log, truncating it first when it passed 1 MiB. Never throws and
 * never waits: a line that cannot be written at once (no regular file there) is dropped.
 */
void appendDiagnostic(const std::string& line);

} // namespace files

/** One loaded job as the program records it, in "jobs/<label>.json". */
struct JobRecord
{
    std::string label;
    std::string plistPath;
    /** The definition as read at bootstrap, in XML: edits to the file apply at the next bootstrap. */
    std::string plistXml;
    /** 0 while the bootstrap that wrote the record has not handed it to its supervisor yet. */
    pid_t supervisorPid = 0;
    pid_t pid = 0;
    /** Start time of `pid` (see JobGroup), so a stale record never names another program's group. */
    std::uint64_t pidStart = 0;
    std::optional<std::int64_t> lastExitCode;
    std::int64_t runs = 0;
    bool stopping = false;

    JobGroup jobGroup() const { return pid > 0 ? JobGroup{pid, pidStart} : JobGroup{}; }
};

/**
 * A record's text as the program writes it; nothing when it is no flat JSON object or records another
 * label. A process id that is not a positive pid_t reads as 0, not yet known: only a real pid may be signalled.
 */
std::optional<JobRecord> parseJobRecord(std::string_view text, const std::string& label);

/** The overrides file's text (at `path`): label → disabled. Throws StateError when it is anything else. */
std::map<std::string, bool> parseOverrides(std::string_view text, const std::string& path);

/** Locations of the runtime state (cleared at logout) and of the persistent overrides. */
class LaunchdState
{
public:
    /** Resolves and checks the folders; throws StateError when the runtime folder is unsafe. */
    LaunchdState();

    const std::string& runtimeDir() const { return m_runtimeDir; }
    std::string jobsDir() const { return m_runtimeDir + "/jobs"; }
    std::string recordPath(const std::string& label) const { return jobsDir() + "/" + label + ".json"; }
    std::string jobLockPath(const std::string& label) const { return jobsDir() + "/" + label + ".lock"; }
    std::string overridesPath() const { return m_stateDir + "/overrides.json"; }

    /**
     * The record, or nothing. A record whose supervisor is gone reads as nothing and is deleted, unless
     * the job's process group it names still runs: that one is kept for orphan().
     */
    std::optional<JobRecord> liveRecord(const std::string& label) const;
    /** A record whose supervisor is gone while the job's recorded process group still runs. */
    std::optional<JobRecord> orphan(const std::string& label) const;
    /** Whether the job lock file of `label` is the file open on `lockFd` (not one a later bootstrap made). */
    bool isJobLock(const std::string& label, int lockFd) const;
    /** Without the liveness test (for the supervisor itself). */
    std::optional<JobRecord> readRecord(const std::string& label) const;
    void writeRecord(const JobRecord& record) const;
    void removeRecord(const std::string& label) const;

    /** label → true (disabled) / false (enabled). Throws when the file is unreadable or malformed. */
    std::map<std::string, bool> overrides() const;
    void setOverride(const std::string& label, bool disabled) const;

private:
    /** Whether someone holds the job lock: a supervisor, its stand-in, or the bootstrap starting it. */
    bool jobLockHeld(const std::string& label) const;

    std::string m_runtimeDir;
    std::string m_stateDir;
};

/**
 * The state lock ("lock" in the runtime folder), taken exclusively for at most 3 seconds around reads
 * and writes of the state; never held while waiting for a process.
 */
class StateLock
{
public:
    explicit StateLock(const LaunchdState& state);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int m_fd = -1;
};

/** Folder of the program's persistent state: $XDG_STATE_HOME/velmora-launchd, else ~/.local/state/…. */
std::string persistentStateDir();

} // namespace velmora::launchd

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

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
/** Appends one line to the program's own log, truncating it first when it passed 1 MiB. Never throws. */
void appendDiagnostic(const std::string& line);

} // namespace files

/** One loaded job as the program records it, in "jobs/<label>.json". */
struct JobRecord
{
    std::string label;
    std::string plistPath;
    /** The definition as read at bootstrap, in XML: edits to the file apply at the next bootstrap. */
    std::string plistXml;
    pid_t supervisorPid = 0;
    pid_t pid = 0;
    std::optional<std::int64_t> lastExitCode;
    std::int64_t runs = 0;
    bool stopping = false;
};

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

    /** The record, or nothing; a record whose supervisor is gone is deleted and reads as nothing. */
    std::optional<JobRecord> liveRecord(const std::string& label) const;
    /** Without the liveness test (for the supervisor itself). */
    std::optional<JobRecord> readRecord(const std::string& label) const;
    void writeRecord(const JobRecord& record) const;
    void removeRecord(const std::string& label) const;

    /** label → true (disabled) / false (enabled). Throws when the file is unreadable or malformed. */
    std::map<std::string, bool> overrides() const;
    void setOverride(const std::string& label, bool disabled) const;

private:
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

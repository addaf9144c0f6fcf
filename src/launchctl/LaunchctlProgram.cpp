/*
 * Runs one launchctl command for the calling user, keeping a record for each loaded job and a
 * separate supervisor process to run it. The verb is picked and its arguments are checked first;
 * then the record is examined under the state lock. Bootstrap writes the record, takes the job
 * lock and spawns this same binary as supervisor, which inherits that lock and reports through a
 * pipe. Later verbs reach the job by signalling the supervisor, SIGUSR1 for kickstart and SIGTERM
 * for bootout. Lookups also take up jobs that lost their supervisor.
 */
#include "launchctl/LaunchctlProgram.h"

#include "core/launchd/LaunchdLabel.h"
#include "core/launchd/PlistCodec.h"
#include "core/launchd/Utf8Repair.h"
#include "launchctl/JobDefinition.h"
#include "launchctl/LaunchdState.h"
#include "launchctl/Supervisor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so a supervisor starts with the environment of the command that loaded
// the job.
extern char** environ;

namespace velmora::launchd {

namespace {

// Exit codes; only 0, 3 and 113 carry meaning for the services code, the rest are stable and documented.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitNoSuchProcess = 3;
// Covers more than a bad property list: a job lock that cannot be taken and a supervisor that does
// not start end with this code too.
constexpr int exitInvalid = 5;
// The record was still waiting for its supervisor when startingWait ran out.
constexpr int exitInProgress = 36;
constexpr int exitAlreadyLoaded = 37;
constexpr int exitUsage = 64;
constexpr int exitNoDomain = 112;
constexpr int exitNotFound = 113;
constexpr int exitDisabled = 119;
constexpr std::size_t plistLimit = 1024 * 1024;
/** How long a verb waits for a record a bootstrap is still starting: past the bootstrap's own handshake limit. */
constexpr auto startingWait = std::chrono::seconds(7);

// The verbs __supervise and __login are accepted by run() but not listed here.
const char usage[] =
    "Usage: launchctl print gui/<uid>/<label> | print-disabled gui/<uid> | enable|disable|kickstart|bootout "
    "gui/<uid>/<label> | bootstrap gui/<uid> <absolute plist path>\n";

/** Writes all of `text` to `fd`. Plain write(2): iostreams would pull the locale machinery into every
 *  supervisor, which is this same binary and lives for days. */
void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        // A pipe or terminal may take only part of the text, so the loop goes on with what is
        // left.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void printOut(std::string_view text)
{
    writeAll(STDOUT_FILENO, text);
}

void printErr(std::string_view text)
{
    writeAll(STDERR_FILENO, text);
}

// The two halves of a service target: "gui/501/a.b" gives the domain "gui/501" and the label
// "a.b".
struct Target
{
    std::string domain;
    std::string label;
};

// Returns the exit code so that a caller can print and leave in one statement; without a detail
// only the usage text appears.
int usageError(const std::string& detail = {})
{
    if (!detail.empty()) {
        printErr(detail + "\n");
    }
    printErr(usage);
    return exitUsage;
}

// Built from the real user id. Targets are compared with this string exactly, so another user's
// domain is answered with exitNoDomain.
std::string ownDomain()
{
    return "gui/" + std::to_string(::getuid());
}

/** Escapes a value so it cannot forge a line: backslash, C0, DEL, U+0085, U+2028, U+2029. */
std::string escapeValue(std::string_view raw)
{
    const std::string text = repairUtf8(raw);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a byte from 0x80 up would be negative in a signed char and pass for a
        // control character below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        char buffer[16];
        if (c == '\\') {
            // Doubling the backslash keeps the output unambiguous: a literal backslash followed by
            // n prints differently from a real newline.
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
            out += buffer;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += "\\u{85}";
            // U+0085 takes two bytes in UTF-8, C2 85; the second is skipped here and the first by
            // the loop.
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
                   && (static_cast<unsigned char>(text[i + 2]) == 0xA8
                       || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 are E2 80 A8 and E2 80 A9, so the third byte alone decides which
            // one it is.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u{2028}" : "\\u{2029}";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One invocation of the command: the path of this binary and the arguments after the program name,
// with the verb at index 0. Loaded jobs are not kept in members; each verb reads them through
// LaunchdState.
class Program
{
public:
    Program(std::string self, std::vector<std::string> arguments)
        : m_self(std::move(self))
        , m_args(std::move(arguments))
    {
    }

    // For the public verbs, argument count and domain are checked before LaunchdState is
    // constructed, so a malformed command never gets that far. A StateError thrown by any verb
    // ends up in the catch below and becomes exitFailure.
    int run()
    {
        if (m_args.empty()) {
            return usageError();
        }
        const std::string& verb = m_args[0];
        try {
            if (verb == "__supervise") {
                return superviseVerb();
            }
            if (verb == "__login") {
                return m_args.size() == 1 ? login() : usageError();
            }
            if (verb == "print-disabled") {
                if (m_args.size() != 2) {
                    return usageError();
                }
                if (m_args[1] != ownDomain()) {
                    return noDomain(m_args[1]);
                }
                return printDisabled();
            }
            if (verb == "bootstrap") {
                if (m_args.size() != 3) {
                    return usageError();
                }
                if (m_args[1] != ownDomain()) {
                    return noDomain(m_args[1]);
                }
                LaunchdState state;
                return bootstrap(state, m_args[2], false);
            }
            if (verb == "print" || verb == "enable" || verb == "disable" || verb == "kickstart" || verb == "bootout") {
                if (m_args.size() != 2) {
                    return usageError();
                }
                Target target;
                const int parsed = parseTarget(m_args[1], target);
                if (parsed != exitOk) {
                    return parsed;
                }
                LaunchdState state;
                if (verb == "print") {
                    return print(state, target);
                }
                if (verb == "enable" || verb == "disable") {
                    StateLock lock(state);
                    // Enable stores an explicit "not disabled" instead of dropping the entry,
                    // because an override wins over the list's own key in effectivelyDisabled. The
                    // job need not be loaded, and a loaded one is not signalled.
                    state.setOverride(target.label, verb == "disable");
                    return exitOk;
                }
                if (verb == "kickstart") {
                    return kickstart(state, target);
                }
                return bootout(state, target);
            }
        } catch (const StateError& error) {
            printErr("launchctl " + verb + ": " + error.message + "\n");
            return exitFailure;
        }
        return usageError("Unrecognized subcommand: " + verb);
    }

private:
    static int noDomain(const std::string& domain)
    {
        printErr("Could not find domain for port identifier: " + domain + "\n");
        return exitNoDomain;
    }

    static int parseTarget(const std::string& text, Target& target)
    {
        // gui/<uid>/<label>: the label is everything after the second slash.
        const std::size_t first = text.find('/');
        // For "gui/501/a.b" the slashes are at 3 and 7, giving "gui/501" and "a.b". A missing
        // first slash carries npos over, so one test covers both cases.
        const std::size_t second = first == std::string::npos ? first : text.find('/', first + 1);
        if (second == std::string::npos) {
            return usageError("Invalid service target: " + text);
        }
        target.domain = text.substr(0, second);
        target.label = text.substr(second + 1);
        // The label is checked before the domain, so a bad label in another user's domain yields
        // exitUsage, not exitNoDomain. The rejected text is escaped because it may hold control
        // characters.
        if (!isValidLaunchdLabel(target.label)) {
            return usageError("Invalid label: " + escapeValue(target.label));
        }
        if (target.domain != ownDomain()) {
            return noDomain(target.domain);
        }
        return exitOk;
    }

    static int notLoaded(const Target& target)
    {
        printErr("Could not find service \"" + target.label + "\" in domain for port\n");
        return exitNotFound;
    }

    int print(const LaunchdState& state, const Target& target)
    {
        // The record is copied out under the lock and formatted after its release, so a slow
        // reader of the output does not hold up other verbs.
        std::optional<JobRecord> record;
        {
            StateLock lock(state);
            record = loadedRecord(state, target.label);
        }
        if (!record) {
            return notLoaded(target);
        }
        // Keeps its defaults when the stored list cannot be used: the program prints empty and the
        // working directory as "/".
        JobDefinition job;
        try {
            std::string reason;
            if (auto parsed = jobDefinition(readPlist(record->plistXml), reason)) {
                job = *parsed;
            }
        } catch (const PlistError&) {
            // The record was written from a valid list; an unreadable one still prints its state.
        }
        std::string out = target.domain + "/" + target.label + " = {\n";
        const auto line = [&](const std::string& key, const std::string& value) {
            out += "\t" + key + " = " + escapeValue(value) + "\n";
        };
        line("path", record->plistPath);
        // Stopping takes precedence over a pid, so a job being ended shows "stopping" and, while
        // it has a pid, the pid line as well.
        line("state", record->stopping ? "stopping" : record->pid > 0 ? "running" : "not running");
        if (record->pid > 0) {
            line("pid", std::to_string(record->pid));
        }
        line("last exit code", record->lastExitCode ? std::to_string(*record->lastExitCode) : "(never exited)");
        line("runs", std::to_string(record->runs));
        line("program", job.executable);
        line("working directory", job.workingDirectory);
        line("stdout path", job.stdoutPath);
        line("stderr path", job.stderrPath);
        out += "\targuments = {\n";
        for (const std::string& argument : job.arguments) {
            out += "\t\t" + escapeValue(argument) + "\n";
        }
        out += "\t}\n}\n";
        printOut(out);
        return exitOk;
    }

    // Prints all overrides, the enabling ones too. A job disabled only by the key in its own list
    // does not appear.
    int printDisabled()
    {
        LaunchdState state;
        std::map<std::string, bool> overrides;
        {
            StateLock lock(state);
            overrides = state.overrides();
        }
        std::string out = "disabled services = {\n";
        for (const auto& [label, disabled] : overrides) {
            out += "\t\"" + escapeValue(label) + "\" => " + (disabled ? "disabled" : "enabled") + "\n";
        }
        out += "}\n";
        printOut(out);
        return exitOk;
    }

    /**
     * The record of a loaded job, under the state lock. A job still running after its supervisor and
     * guard are gone is taken up here, whichever verb looks first: a stand-in process holding the job
     * lock stops it and the record reads "stopping" meanwhile, so it is neither shown as not loaded nor
     * started a second time.
     */
    static std::optional<JobRecord> loadedRecord(const LaunchdState& state, const std::string& label)
    {
        if (std::optional<JobRecord> record = state.liveRecord(label)) {
            return record;
        }
        std::optional<JobRecord> orphan = state.orphan(label);
        if (!orphan) {
            return std::nullopt;
        }
        const int lockFd = files::openRegular(state.jobLockPath(label), O_RDWR | O_CREAT);
        if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            if (lockFd >= 0) {
                ::close(lockFd);
            }
            return state.liveRecord(label);
        }
        // Starts from the default of 20 seconds, which stays in force if the stored list does not
        // parse.
        int exitTimeout = JobDefinition{}.exitTimeoutSeconds;
        try {
            std::string reason;
            if (const auto job = jobDefinition(readPlist(orphan->plistXml), reason)) {
                exitTimeout = job->exitTimeoutSeconds;
            }
        } catch (const PlistError&) {
            // The default time-out then.
        }
        // An flock belongs to the open file description, which fork shares. The child therefore
        // still holds the job lock through its own descriptor after the parent closes lockFd, and
        // there is no moment at which another verb could take it.
        const pid_t standIn = ::fork();
        if (standIn == 0) {
            // Detached from the caller: its own session, no stdio of the caller's (a pipe to the caller
            // would stay open), only the job lock. _exit: nothing of the caller's state lock is touched.
            ::setsid();
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::dup2(lockFd, 3);
            ::close_range(4, ~0U, 0);
            sigset_t blocked;
            sigemptyset(&blocked);
            for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
                sigaddset(&blocked, sig);
            }
            ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
            endOrphanedJob(label, 3, orphan->jobGroup(), exitTimeout, false);
            ::_exit(0);
        }
        ::close(lockFd);
        if (standIn < 0) {
            throw StateError{"cannot start a process to stop the unsupervised job " + label + ": "
                             + std::strerror(errno)};
        }
        // Written by the parent while the caller still holds the state lock, so the next verb to
        // look finds the job stopping and does not see the orphan as it was.
        orphan->stopping = true;
        orphan->supervisorPid = standIn;
        state.writeRecord(*orphan);
        return orphan;
    }

    // Polls until the job has started. A short job can start and exit between two polls and show
    // no pid, so a changed run count, say 4 to 5, counts as well. A record that has disappeared
    // also ends the wait, since nothing is left to start.
    static bool waitForStart(const LaunchdState& state, const std::string& label, std::int64_t runsBefore)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                StateLock lock(state);
                const std::optional<JobRecord> record = loadedRecord(state, label);
                if (!record || record->pid > 0 || record->runs != runsBefore) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Answer of a step in onSettledRecord: Done ends the loop, Wait releases the state lock and
    // tries again after a pause.
    enum class Step { Done, Wait };

    /**
     * Runs `step` on the loaded record under the state lock until it is done. A record whose bootstrap
     * has not handed it to its supervisor yet (no supervisor pid: there is nobody to signal) is waited
     * for with the lock released in between: the bootstrap either finishes or removes the record within
     * its handshake limit. Returns false when it never settled.
     */
    template<typename Act>
    static bool onSettledRecord(const LaunchdState& state, const std::string& label, const Act& step)
    {
        const auto deadline = std::chrono::steady_clock::now() + startingWait;
        for (;;) {
            {
                StateLock lock(state);
                // The step runs with the state lock held, so what it reads from the record and the
                // signal it sends belong together. The deadline is tested only afterwards, which
                // gives it at least one run.
                if (step(loadedRecord(state, label)) == Step::Done) {
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int kickstart(const LaunchdState& state, const Target& target)
    {
        int answer = exitOk;
        // Set only when a signal was really sent; a job that is missing, running or stopping
        // leaves it empty, and the wait below is skipped.
        std::optional<std::int64_t> runs;
        const bool settled = onSettledRecord(state, target.label, [&](const std::optional<JobRecord>& record) {
            if (!record) {
                answer = notLoaded(target);
                return Step::Done;
            }
            // A running job is left alone, not restarted, and a stopping one cannot be started;
            // both count as success.
            if (record->pid > 0 || record->stopping) {
                return Step::Done;
            }
            if (signalSupervisor(record->supervisorPid, target.label, SIGUSR1)) {
                // The count comes from the record read before the signal, so a start caused by the
                // signal shows as a difference in waitForStart.
                runs = record->runs;
                return Step::Done;
            }
            return Step::Wait;
        });
        if (!settled) {
            printErr("Kickstart failed: 36: Operation now in progress\n");
            return exitInProgress;
        }
        if (runs) {
            // Gives the job time to show up, so that a print right after kickstart can see it. The
            // exit code is the same whether or not the start was observed.
            waitForStart(state, target.label, *runs);
        }
        return answer;
    }

    // Success means that the stop was requested or is already under way. The command does not wait
    // for the job to end, so a print directly afterwards may still find it.
    int bootout(const LaunchdState& state, const Target& target)
    {
        int answer = exitOk;
        const bool settled = onSettledRecord(state, target.label, [&](const std::optional<JobRecord>& record) {
            if (!record) {
                printErr("Boot-out failed: 3: No such process\n");
                answer = exitNoSuchProcess;
                return Step::Done;
            }
            // A stopping job is already on its way out; its stand-in is not to be signalled.
            if (record->stopping || signalSupervisor(record->supervisorPid, target.label, SIGTERM)) {
                return Step::Done;
            }
            return Step::Wait;
        });
        if (!settled) {
            printErr("Boot-out failed: 36: Operation now in progress\n");
            return exitInProgress;
        }
        return answer;
    }

    // An override beats the list in both directions: with Disabled set in the list and an override
    // of false, the job loads. The list's key decides only when the label has no override.
    static bool effectivelyDisabled(const LaunchdState& state, const JobDefinition& job)
    {
        const std::map<std::string, bool> overrides = state.overrides();
        const auto it = overrides.find(job.label);
        return it != overrides.end() ? it->second : job.disabledKey;
    }

    // Reports why a load failed and returns exitInvalid in either mode; quiet only moves the
    // message from stderr to the diagnostic log.
    static int invalid(bool quiet, const std::string& path, const std::string& reason)
    {
        if (!quiet) {
            printErr("Bootstrap failed: 5: Input/output error: " + escapeValue(path) + ": " + reason + "\n");
        } else {
            files::appendDiagnostic("login: " + path + ": " + reason);
        }
        return exitInvalid;
    }

    /** Loads one property list; `quiet` is the login path, which logs instead of printing. */
    int bootstrap(const LaunchdState& state, const std::string& path, bool quiet)
    {
        if (path.empty() || path.front() != '/') {
            return invalid(quiet, path, "the path must be absolute");
        }
        Plist plist;
        try {
            const std::optional<std::string> bytes = files::read(path, plistLimit);
            if (!bytes) {
                return invalid(quiet, path, "no such file");
            }
            plist = readPlist(*bytes);
        } catch (const StateError& error) {
            return invalid(quiet, path, error.message);
        } catch (const PlistError& error) {
            return invalid(quiet, path, error.what());
        }
        std::string reason;
        const std::optional<JobDefinition> job = jobDefinition(plist, reason);
        if (!job) {
            return invalid(quiet, path, reason);
        }

        // Declared outside the block because the job lock must outlast the state lock;
        // startSupervisor takes the descriptor over and closes it.
        int lockFd = -1;
        {
            // The lookup and the write of the new record happen under one lock, so of two
            // simultaneous bootstraps of a label only one gets past the check.
            StateLock lock(state);
            if (loadedRecord(state, job->label)) {
                if (!quiet) {
                    printErr("Bootstrap failed: 37: Operation already in progress\n");
                }
                return exitAlreadyLoaded;
            }
            // Tested after the loaded check, so a job that is both loaded and disabled answers
            // exitAlreadyLoaded.
            if (effectivelyDisabled(state, *job)) {
                if (!quiet) {
                    printErr("Bootstrap failed: 119: Service is disabled\n");
                }
                return exitDisabled;
            }
            // No supervisor pid is filled in here. That marks the job as still starting, the state
            // in which kickstart and bootout wait instead of signalling.
            JobRecord record;
            record.label = job->label;
            record.plistPath = path;
            // The record carries its own copy of the list, which print and the orphan handling
            // read. Editing or deleting the file later does not change what they see.
            record.plistXml = writePlistXml(plist);
            state.writeRecord(record);
            // Taken now, so no other verb can take the new record for a stale one.
            lockFd = files::openRegular(state.jobLockPath(job->label), O_RDWR | O_CREAT);
            if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
                // The message is built before close(), which could overwrite errno.
                const std::string message = lockFd < 0 && errno == EINVAL ? "the lock is not a regular file"
                                                                          : std::strerror(errno);
                if (lockFd >= 0) {
                    ::close(lockFd);
                }
                // Without this the failed load would leave a record behind with no supervisor to
                // come. It is removed under the same state lock, so no other verb sees it.
                state.removeRecord(job->label);
                return invalid(quiet, path, "cannot lock the job: " + message);
            }
        }
        // The state lock is already released here, because the handshake may take up to 5 seconds
        // and other verbs should not be held up by it.
        return startSupervisor(state, job->label, lockFd, quiet, path);
    }

    // Owns lockFd and closes it on each path. Returns exitOk only after the new process has
    // written '1' to the pipe; otherwise it kills and reaps the process if there is one, and
    // reports the load as failed.
    int startSupervisor(const LaunchdState& state, const std::string& label, int lockFd, bool quiet,
                        const std::string& path)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ::close(lockFd);
            StateLock lock(state);
            state.removeRecord(label);
            return invalid(quiet, path, std::string("cannot create the handshake pipe: ") + std::strerror(errno));
        }
        // The supervisor keeps exactly the job lock (fd 3) and the handshake (fd 4); stdio goes to
        // /dev/null and every other descriptor is closed, so nothing of the caller lives on in it.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Both descriptors are first copied to 10 or above. If the pipe's write end happened to be
        // 3, the dup2 of the lock onto 3 would destroy it before it was copied to 4.
        const int lockHigh = ::fcntl(lockFd, F_DUPFD_CLOEXEC, 10);
        const int pipeHigh = ::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
        // The copies on 3 and 4 lose the close-on-exec flag through dup2 and survive the exec,
        // unlike their sources.
        posix_spawn_file_actions_adddup2(&actions, lockHigh, 3);
        posix_spawn_file_actions_adddup2(&actions, pipeHigh, 4);
        // File actions run in the order added, so this must stay last: any earlier, it would close
        // the high copies that the two dup2 actions read from.
        posix_spawn_file_actions_addclosefrom_np(&actions, 5);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Blocked and ignored signals are inherited through exec. An empty mask and default
        // handling keep the caller's settings out of the supervisor, which is driven by signals.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // signalSupervisor recognises the process by this layout, the verb followed by the label,
        // so the two must change together. "3" and "4" are the lock and handshake descriptors set
        // up above.
        std::vector<std::string> argvText = {"launchctl", "__supervise", label, "3", "4"};
        std::vector<char*> argv;
        for (std::string& text : argvText) {
            // These pointers refer into argvText, which must stay alive and unchanged until the
            // spawn.
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        pid_t supervisor = 0;
        // posix_spawn returns the error number itself, which is why the failure message uses
        // spawned and not errno.
        const int spawned = ::posix_spawn(&supervisor, m_self.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(lockHigh);
        ::close(pipeHigh);
        ::close(pipeFds[1]);
        ::close(lockFd);

        bool ready = false;
        if (spawned == 0) {
            pollfd entry{pipeFds[0], POLLIN, 0};
            // The deadline is fixed and the rest recomputed on each pass, so interrupted polls do
            // not lengthen the wait. Its 5 seconds must stay below startingWait, or other verbs
            // would give up on a load that can still succeed.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0) {
                    break;
                }
                const int polled = ::poll(&entry, 1, static_cast<int>(left));
                if (polled < 0 && errno == EINTR) {
                    continue;
                }
                char byte = 0;
                // The parent's write ends are closed by now. If the supervisor dies before
                // reporting, read returns 0 at end-of-file and the failure shows at once instead
                // of after the full wait.
                ready = polled > 0 && ::read(pipeFds[0], &byte, 1) == 1 && byte == '1';
                break;
            }
        }
        ::close(pipeFds[0]);
        if (!ready) {
            if (spawned == 0) {
                // Still our unreaped child, so the pid is its own. Its guard then ends a job it started.
                ::kill(supervisor, SIGKILL);
                ::waitpid(supervisor, nullptr, 0);
            }
            StateLock lock(state);
            // Forgotten unless the guard still holds the job lock while it stops the job.
            state.liveRecord(label);
            return invalid(quiet, path,
                           spawned == 0 ? "the supervisor did not start" : std::string("cannot start the supervisor: ")
                                                                               + std::strerror(spawned));
        }
        return exitOk;
    }

    // Entry point of the process started by startSupervisor; the four arguments are the verb, the
    // label, the job lock descriptor and the handshake descriptor.
    int superviseVerb()
    {
        if (m_args.size() != 4 || !isValidLaunchdLabel(m_args[1])) {
            return usageError();
        }
        return supervise(m_args[1], std::atoi(m_args[2].c_str()), std::atoi(m_args[3].c_str()));
    }

    // Loads the agents in the user's folder one after another. The result is exitOk even if some
    // of them fail; their reasons go to the diagnostic log.
    int login()
    {
        LaunchdState state;
        const char* home = std::getenv("HOME");
        // A relative HOME is refused because bootstrap accepts only absolute paths.
        if (home == nullptr || *home != '/') {
            printErr("launchctl __login: HOME is not set\n");
            return exitFailure;
        }
        const std::string folder = std::string(home) + "/Library/LaunchAgents";
        std::vector<std::string> names;
        // A folder that cannot be opened simply yields no names, and login succeeds with nothing
        // to do.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                // The suffix alone has 6 characters, so "a.plist" with 7 qualifies and a file
                // called just ".plist" does not.
                if (name.size() > 6 && name.ends_with(".plist")) {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        // readdir returns names in no particular order; sorting makes the load order the same at
        // each login.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            struct stat st{};
            // lstat does not follow links, so a symbolic link is skipped just like a directory,
            // even when it points to a regular file.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                continue;
            }
            try {
                // Invalid, already loaded and disabled agents are skipped; one failure never stops the rest.
                bootstrap(state, path, true);
            } catch (const StateError& error) {
                files::appendDiagnostic("login: " + path + ": " + error.message);
            }
        }
        return exitOk;
    }

    // Path handed to posix_spawn when a supervisor is started.
    std::string m_self;
    std::vector<std::string> m_args;
};

} // namespace

// self has to be a path that can be executed as it stands, because posix_spawn does not search
// PATH. arguments begins with the verb, not with the program name.
int runLaunchctl(const std::string& self, const std::vector<std::string>& arguments)
{
    return Program(self, arguments).run();
}

} // namespace velmora::launchd

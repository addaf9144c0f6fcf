#include "launchctl/Supervisor.h"

#include "core/launchd/PlistCodec.h"
#include "launchctl/JobDefinition.h"
#include "launchctl/LaunchdState.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::launchd {

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int spawnFailure = 78;

/** The job's environment: never the caller's, apart from TMPDIR and XDG_RUNTIME_DIR. */
std::vector<std::string> jobEnvironment(const JobDefinition& job)
{
    std::vector<std::pair<std::string, std::string>> vars;
    const auto put = [&](const std::string& key, const std::string& value) {
        for (auto& [name, existing] : vars) {
            if (name == key) {
                existing = value;
                return;
            }
        }
        vars.emplace_back(key, value);
    };
    put("PATH", "/usr/bin:/bin:/usr/sbin:/sbin");
    if (const passwd* pw = ::getpwuid(::getuid())) {
        put("HOME", pw->pw_dir != nullptr ? pw->pw_dir : "/");
        put("USER", pw->pw_name != nullptr ? pw->pw_name : "");
        put("LOGNAME", pw->pw_name != nullptr ? pw->pw_name : "");
        put("SHELL", pw->pw_shell != nullptr && *pw->pw_shell != '\0' ? pw->pw_shell : "/bin/sh");
    }
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name)) {
            put(name, value);
        }
    }
    for (const auto& [key, value] : job.environment) {
        put(key, value);
    }
    std::vector<std::string> result;
    for (const auto& [key, value] : vars) {
        result.push_back(key + "=" + value);
    }
    return result;
}

/**
 * One of the job's output paths, the agent's own choice: links are followed and a FIFO or device is fine.
 * A FIFO waits for its reader here, as a shell redirection does; only this child waits, before its exec,
 * and a bootout's TERM to its group ends it there.
 */
int openOutput(const std::string& path)
{
    if (path.empty()) {
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

/** One line to the guard ("R <pid>": a run's group leader started, "E <pid>": it ended with its group). */
void tellGuard(int guardFd, char kind, pid_t pid)
{
    if (guardFd < 0) {
        return;
    }
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%c %d\n", kind, static_cast<int>(pid));
    // Shorter than PIPE_BUF, so lines from the supervisor and its children never interleave. A guard
    // that is gone is not an error: the supervisor starts another and tells it again.
    const ssize_t ignored = ::write(guardFd, line, static_cast<std::size_t>(length));
    (void)ignored;
}

[[noreturn]] void childFailure(const JobDefinition& job, const std::string& what)
{
    files::appendDiagnostic(job.label + ": " + what + ": " + std::strerror(errno));
    ::_exit(spawnFailure);
}

/**
 * In the forked child: its own session and group, announced to the guard before anything of the job
 * runs (so a supervisor killed right after the fork still leaves the group known), folder, outputs,
 * clean signals, then exec.
 */
[[noreturn]] void execJob(const JobDefinition& job, const std::vector<std::string>& environment, int guardFd)
{
    ::setsid();
    tellGuard(guardFd, 'R', ::getpid());
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        ::signal(sig, SIG_DFL);
    }
    if (::chdir(job.workingDirectory.c_str()) != 0) {
        childFailure(job, "cannot enter working directory " + job.workingDirectory);
    }
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::dup2(in, 0) < 0) {
        childFailure(job, "cannot set up standard streams");
    }
    // Before the outputs: opening a FIFO waits for its reader, and the waiting child must hold nothing of
    // its supervisor (job lock, guard pipe, signalfd, handshake), or a supervisor that dies meanwhile is
    // never noticed by the guard and its label stays taken.
    ::close_range(3, ~0U, 0);
    const auto redirect = [&](const std::string& path, int target, const char* key) {
        const int fd = openOutput(path);
        if (fd < 0) {
            childFailure(job, std::string("cannot open ") + key + " " + path);
        }
        // Opened close-on-exec: it reaches the job only as its copy at `target`.
        if (fd == target ? ::fcntl(fd, F_SETFD, 0) < 0 : ::dup2(fd, target) < 0) {
            childFailure(job, "cannot set up standard streams");
        }
        if (fd != target) {
            ::close(fd);
        }
    };
    redirect(job.stdoutPath, 1, "StandardOutPath");
    redirect(job.stderrPath, 2, "StandardErrorPath");

    std::vector<char*> argv;
    for (const std::string& argument : job.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    std::string searchPath = "/usr/bin:/bin:/usr/sbin:/sbin";
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
        if (entry.starts_with("PATH=")) {
            searchPath = entry.substr(5);
        }
    }
    envp.push_back(nullptr);
    if (job.executable.find('/') != std::string::npos) {
        ::execve(job.executable.c_str(), argv.data(), envp.data());
    } else {
        // A bare name is looked up in the job's own PATH, not the supervisor's.
        std::size_t start = 0;
        int firstError = ENOENT;
        while (start <= searchPath.size()) {
            const std::size_t colon = searchPath.find(':', start);
            std::string folder = searchPath.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + job.executable;
            ::execve(candidate.c_str(), argv.data(), envp.data());
            if (errno != ENOENT && errno != ENOTDIR) {
                firstError = errno;
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
        errno = firstError;
    }
    childFailure(job, "cannot execute " + job.executable);
}

/**
 * The guard: a child of the supervisor in its own process group that only reads the supervisor's pipe.
 * The pipe ends when the supervisor does, however it died; a job still running then is stopped here, so
 * it never outlives its supervisor unmanaged. Supervisor signals stay blocked, as inherited: only KILL
 * ends it early, and the supervisor then starts a new one.
 */
[[noreturn]] void guardMain(const std::string& label, int lockFd, int pipeFd, int exitTimeoutSeconds)
{
    JobGroup group;
    std::string pending;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(pipeFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t newline = pending.find('\n'); newline != std::string::npos; newline = pending.find('\n')) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            const pid_t pid = line.size() > 2 ? static_cast<pid_t>(std::atoi(line.c_str() + 2)) : 0;
            if (line[0] == 'R' && pid > 1) {
                // Read now, while the leader is still the supervisor's unreaped child.
                group = JobGroup::ofLeader(pid);
            } else if (line[0] == 'E' && pid == group.id) {
                group = JobGroup{};
            }
        }
    }
    if (group.id > 0) {
        endOrphanedJob(label, lockFd, group, exitTimeoutSeconds, true);
    }
    ::_exit(0);
}

class Supervisor
{
public:
    Supervisor(std::string label, int lockFd) : m_label(std::move(label)), m_lockFd(lockFd) {}

    int run(int handshakeFd)
    {
        sigset_t handled;
        sigemptyset(&handled);
        for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGCHLD}) {
            sigaddset(&handled, sig);
        }
        ::sigprocmask(SIG_BLOCK, &handled, nullptr);
        ::signal(SIGPIPE, SIG_IGN);
        m_signals = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
        if (m_signals < 0) {
            files::appendDiagnostic(m_label + ": signalfd failed: " + std::strerror(errno));
            return 1;
        }
        {
            StateLock lock(m_state);
            std::optional<JobRecord> record = m_state.readRecord(m_label);
            if (!record) {
                return 1;
            }
            m_record = *record;
        }
        try {
            std::string reason;
            std::optional<JobDefinition> job = jobDefinition(readPlist(m_record.plistXml), reason);
            if (!job) {
                files::appendDiagnostic(m_label + ": " + reason);
                return 1;
            }
            m_job = *job;
        } catch (const PlistError& error) {
            files::appendDiagnostic(m_label + ": " + error.what());
            return 1;
        }
        m_environment = jobEnvironment(m_job);
        m_record.supervisorPid = ::getpid();
        m_handshakeFd = handshakeFd;
        startGuard();
        const Clock::time_point loaded = Clock::now();
        if (m_job.startInterval) {
            m_nextInterval = loaded + seconds(*m_job.startInterval);
        }
        scheduleCalendar(loaded);
        if (m_job.runsAtLoad()) {
            startRun(false);
        }
        save();
        const char ready = '1';
        const ssize_t ignored = ::write(handshakeFd, &ready, 1);
        (void)ignored;
        ::close(handshakeFd);
        m_handshakeFd = -1;
        return loop();
    }

private:
    void startGuard()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            files::appendDiagnostic(m_label + ": cannot create the guard's pipe: " + std::strerror(errno));
            return;
        }
        const pid_t guard = ::fork();
        if (guard < 0) {
            files::appendDiagnostic(m_label + ": cannot start the guard: " + std::strerror(errno));
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (guard == 0) {
            // Only the job lock and the pipe's reading end: the bootstrap waiting on the handshake must
            // see it close when the supervisor dies.
            ::close(fds[1]);
            ::close(m_signals);
            if (m_handshakeFd >= 0) {
                ::close(m_handshakeFd);
            }
            ::setpgid(0, 0);
            guardMain(m_label, m_lockFd, fds[0], m_job.exitTimeoutSeconds);
        }
        ::close(fds[0]);
        m_guard = guard;
        m_guardFd = fds[1];
        if (m_child > 0) {
            tellGuard(m_guardFd, 'R', m_child);
        }
    }

    void save()
    {
        try {
            StateLock lock(m_state);
            m_state.writeRecord(m_record);
        } catch (const StateError& error) {
            // The job keeps being supervised; the next change writes the record again.
            files::appendDiagnostic(m_label + ": " + error.message);
        }
    }

    void scheduleCalendar(Clock::time_point now)
    {
        m_nextCalendar.reset();
        if (const auto next = nextCalendarFire(m_job.calendar, Clock::to_time_t(now))) {
            m_nextCalendar = Clock::from_time_t(*next);
        }
    }

    /** Starts one run unless one is running; `persist` writes the record (the first run is saved later). */
    void startRun(bool persist)
    {
        if (m_child > 0 || m_stopping) {
            return;
        }
        m_nextRestart.reset();
        m_lastStart = Clock::now();
        const pid_t child = ::fork();
        if (child < 0) {
            files::appendDiagnostic(m_label + ": fork failed: " + std::strerror(errno));
            m_record.lastExitCode = spawnFailure;
            m_record.runs += 1;
        } else if (child == 0) {
            execJob(m_job, m_environment, m_guardFd);
        } else {
            m_child = child;
            m_record.pid = child;
            m_record.pidStart = processStartTicks(child);
        }
        if (persist) {
            save();
        }
    }

    void reap()
    {
        for (;;) {
            // Looked at before it is reaped: while the leader is an unreaped zombie its pid, and so the
            // group id, cannot be handed to another process, so the KILL below reaches only the job.
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid <= 0) {
                return;
            }
            const pid_t pid = info.si_pid;
            if (pid == m_child) {
                // Whatever the job left in its process group goes with it.
                ::kill(-m_child, SIGKILL);
            }
            int status = 0;
            if (::waitpid(pid, &status, 0) != pid) {
                return;
            }
            if (pid == m_guard) {
                ::close(m_guardFd);
                m_guardFd = -1;
                m_guard = 0;
                startGuard();
                continue;
            }
            if (pid != m_child) {
                continue;
            }
            const bool bySignal = WIFSIGNALED(status);
            const long long code = bySignal ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            if (bySignal) {
                files::appendDiagnostic(m_label + ": process " + std::to_string(pid) + " ended by signal "
                                        + std::to_string(WTERMSIG(status)));
            }
            tellGuard(m_guardFd, 'E', m_child);
            m_child = 0;
            m_record.pid = 0;
            m_record.pidStart = 0;
            m_record.lastExitCode = code;
            m_record.runs += 1;
            if (!m_stopping && m_job.restartsAfter(code, bySignal)) {
                m_nextRestart = std::max(Clock::now(), m_lastStart + seconds(m_job.throttleSeconds));
            }
            save();
        }
    }

    void beginStop()
    {
        if (m_stopping) {
            return;
        }
        m_stopping = true;
        m_nextRestart.reset();
        m_record.stopping = true;
        save();
        if (m_child > 0) {
            ::kill(-m_child, SIGTERM);
            ::kill(m_child, SIGTERM);
            m_stopDeadline = Clock::now() + seconds(m_job.exitTimeoutSeconds);
        }
    }

    int finish()
    {
        StateLock lock(m_state);
        m_state.removeRecord(m_label);
        return 0;
    }

    int loop()
    {
        Clock::time_point nextSessionCheck = Clock::now();
        for (;;) {
            if (m_guard <= 0) {
                startGuard();
            }
            const Clock::time_point now = Clock::now();
            if (m_stopping) {
                if (m_child == 0) {
                    return finish();
                }
                if (m_stopDeadline && now >= *m_stopDeadline) {
                    ::kill(-m_child, SIGKILL);
                    ::kill(m_child, SIGKILL);
                    m_stopDeadline.reset();
                }
            } else {
                if (m_nextRestart && now >= *m_nextRestart) {
                    startRun(true);
                }
                if (m_nextInterval && now >= *m_nextInterval) {
                    // A fire while the job runs is skipped; missed fires during sleep collapse into one.
                    startRun(true);
                    while (*m_nextInterval <= now) {
                        *m_nextInterval += seconds(*m_job.startInterval);
                    }
                }
                if (m_nextCalendar && now >= *m_nextCalendar) {
                    startRun(true);
                    scheduleCalendar(now);
                }
            }
            if (now >= nextSessionCheck) {
                struct stat st{};
                // The runtime folder went away (logout): stop, so the next login starts no duplicate.
                if (::fstat(m_lockFd, &st) == 0 && st.st_nlink == 0) {
                    beginStop();
                }
                nextSessionCheck = now + seconds(10);
            }

            Clock::time_point wake = std::min(now + seconds(60), nextSessionCheck);
            for (const auto& deadline : {m_nextRestart, m_nextInterval, m_nextCalendar, m_stopDeadline}) {
                if (deadline) {
                    wake = std::min(wake, *deadline);
                }
            }
            const auto wait = std::chrono::duration_cast<milliseconds>(wake - now).count();
            pollfd entry{m_signals, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<long long>(wait + 1, 0, 60000)));
            if (ready <= 0) {
                continue;
            }
            signalfd_siginfo info{};
            while (::read(m_signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                switch (info.ssi_signo) {
                case SIGCHLD:
                    reap();
                    break;
                case SIGUSR1:
                    startRun(true);
                    break;
                default:
                    beginStop();
                    break;
                }
            }
            // SIGCHLD may coalesce with other signals: reap on every wake-up.
            reap();
        }
    }

    std::string m_label;
    int m_lockFd;
    int m_signals = -1;
    int m_handshakeFd = -1;
    pid_t m_guard = 0;
    /** Writing end of the guard's pipe; -1 while there is no guard. */
    int m_guardFd = -1;
    LaunchdState m_state;
    JobRecord m_record;
    JobDefinition m_job;
    std::vector<std::string> m_environment;
    pid_t m_child = 0;
    bool m_stopping = false;
    Clock::time_point m_lastStart;
    std::optional<Clock::time_point> m_nextRestart;
    std::optional<Clock::time_point> m_nextInterval;
    std::optional<Clock::time_point> m_nextCalendar;
    std::optional<Clock::time_point> m_stopDeadline;
};

} // namespace

void endOrphanedJob(const std::string& label, int lockFd, const JobGroup& group, int exitTimeoutSeconds, bool mark)
{
    // The group is stopped even when the state is out of reach (the runtime folder went with a logout).
    std::optional<LaunchdState> state;
    try {
        state.emplace();
    } catch (const StateError& error) {
        files::appendDiagnostic(label + ": " + error.message);
    }
    const auto whileOurs = [&](const auto& change) {
        if (!state) {
            return;
        }
        try {
            StateLock lock(*state);
            if (state->isJobLock(label, lockFd)) {
                change(*state);
            }
        } catch (const StateError& error) {
            files::appendDiagnostic(label + ": " + error.message);
        }
    };
    if (mark) {
        whileOurs([&](const LaunchdState& current) {
            if (std::optional<JobRecord> record = current.readRecord(label)) {
                record->stopping = true;
                record->supervisorPid = ::getpid();
                current.writeRecord(*record);
            }
        });
    }
    files::appendDiagnostic(label + ": supervisor gone, stopping the job's process group " + std::to_string(group.id));
    if (group.stop(exitTimeoutSeconds)) {
        whileOurs([&](const LaunchdState& current) { current.removeRecord(label); });
    } else {
        files::appendDiagnostic(label + ": process group " + std::to_string(group.id) + " would not end");
    }
}

int supervise(const std::string& label, int lockFd, int handshakeFd)
{
    try {
        Supervisor supervisor(label, lockFd);
        return supervisor.run(handshakeFd);
    } catch (const StateError& error) {
        files::appendDiagnostic(label + ": " + error.message);
        return 1;
    }
}

} // namespace velmora::launchd

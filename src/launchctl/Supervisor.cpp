#include "launchctl/Supervisor.h"

#include "core/launchd/PlistCodec.h"
#include "launchctl/JobDefinition.h"
#include "launchctl/LaunchdState.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

int openOutput(const std::string& path)
{
    if (path.empty()) {
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

[[noreturn]] void childFailure(const JobDefinition& job, const std::string& what)
{
    files::appendDiagnostic(job.label + ": " + what + ": " + std::strerror(errno));
    ::_exit(spawnFailure);
}

/** In the forked child: its own session and group, folder, outputs, clean signals, then exec. */
[[noreturn]] void execJob(const JobDefinition& job, const std::vector<std::string>& environment)
{
    ::setsid();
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
    const int out = openOutput(job.stdoutPath);
    if (out < 0) {
        childFailure(job, "cannot open StandardOutPath " + job.stdoutPath);
    }
    const int err = openOutput(job.stderrPath);
    if (err < 0) {
        childFailure(job, "cannot open StandardErrorPath " + job.stderrPath);
    }
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
        childFailure(job, "cannot set up standard streams");
    }
    ::close_range(3, ~0U, 0);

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
        return loop();
    }

private:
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
            execJob(m_job, m_environment);
        } else {
            m_child = child;
            m_record.pid = child;
        }
        if (persist) {
            save();
        }
    }

    void reap()
    {
        int status = 0;
        pid_t pid = 0;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (pid != m_child) {
                continue;
            }
            const bool bySignal = WIFSIGNALED(status);
            const long long code = bySignal ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
            if (bySignal) {
                files::appendDiagnostic(m_label + ": process " + std::to_string(pid) + " ended by signal "
                                        + std::to_string(WTERMSIG(status)));
            }
            // Whatever the job left in its process group goes with it.
            ::kill(-m_child, SIGKILL);
            m_child = 0;
            m_record.pid = 0;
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

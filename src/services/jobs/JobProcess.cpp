#include "services/jobs/JobProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(jobProcessLog, "com.velmora.JobProcess")

const QString shellPath = QStringLiteral("/bin/zsh");
const QString wrapperScript = QStringLiteral(R"(export PATH="$HOME/.local/bin:$HOME/.bun/bin:$PATH"; eval "$1")");
const QString defaultLocale = QStringLiteral("ja_JP.UTF-8");

QString currentUserName()
{
    // The user of a running process does not change; the password database is asked once.
    static const QString name = [] {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) {
            return QString::fromLocal8Bit(entry->pw_name);
        }
        return QString();
    }();
    return name;
}

/** Start time of `pid` (field 22 of /proc/<pid>/stat, ticks since boot); empty when there is no such process. */
QByteArray processStart(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces: the fields counted start after the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QString inheritedOrDefault(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : defaultLocale;
}

} // namespace

JobProcess::JobProcess(QString effectiveCommand, QString workingDirectory, QProcessEnvironment environment,
                       const RunLimits& limits, QObject* parent)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_command(std::move(effectiveCommand))
    , m_workingDirectory(std::move(workingDirectory))
    , m_environment(std::move(environment))
    , m_limits(limits)
    , m_collector(limits.maxBytesPerStream)
{
    m_limitTimer.setSingleShot(true);
    m_limitTimer.setTimerType(Qt::PreciseTimer);
}

JobProcess::~JobProcess()
{
    // ~QProcess kills its child and waits for it. A run that is still going when its owner goes away (the
    // application quitting) keeps its process: release the object instead of blocking on it.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    }
}

QStringList JobProcess::shellArguments(const QString& effectiveCommand)
{
    return {QStringLiteral("-l"), QStringLiteral("-c"), wrapperScript, QStringLiteral("velmora"), effectiveCommand};
}

QProcessEnvironment JobProcess::jobEnvironment()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QDir::homePath());
    env.insert(QStringLiteral("USER"), currentUserName());
    env.insert(QStringLiteral("LANG"), inheritedOrDefault("LANG"));
    env.insert(QStringLiteral("LC_ALL"), inheritedOrDefault("LC_ALL"));
    return env;
}

qint64 JobProcess::processId() const
{
    return m_process->processId();
}

void JobProcess::start()
{
    m_process->setProgram(shellPath);
    m_process->setArguments(shellArguments(m_command));
    m_process->setProcessEnvironment(m_environment);
    m_process->setWorkingDirectory(m_workingDirectory);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Its own session makes the run the leader of a new process group, so the limit reaches everything
    // the login shell started, not only the shell.
    m_process->setChildProcessModifier([] { ::setsid(); });

    connect(m_process, &QProcess::readyReadStandardOutput, this, &JobProcess::readStdout);
    connect(m_process, &QProcess::readyReadStandardError, this, &JobProcess::readStderr);
    connect(m_process, &QProcess::finished, this, &JobProcess::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &JobProcess::onError);
    connect(&m_limitTimer, &QTimer::timeout, this, &JobProcess::onLimitReached);

    m_limitTimer.start(m_limits.timeLimit);
    m_process->start(QIODevice::ReadOnly);
}

void JobProcess::readStdout()
{
    // Past the limit the bytes are still read and dropped: an unread QProcess buffers without bound.
    m_collector.appendStdout(m_process->readAllStandardOutput());
}

void JobProcess::readStderr()
{
    m_collector.appendStderr(m_process->readAllStandardError());
}

void JobProcess::onLimitReached()
{
    if (!m_completion.markTimedOut()) {
        return;
    }
    const auto group = static_cast<pid_t>(m_process->processId());
    // Never 0 (the caller's own group) nor 1 (kill(-1) reaches every process).
    if (group <= 1) {
        return;
    }
    qCInfo(jobProcessLog, "Run of process group %d reached its time limit", int(group));
    const QByteArray leaderStart = processStart(group);
    ::kill(-group, SIGTERM);
    // Not tied to this object: the group may outlive both the process object and this run.
    QTimer::singleShot(m_limits.killGrace, Qt::PreciseTimer, QCoreApplication::instance(), [group, leaderStart] {
        // Once the group has emptied and its leader is reaped, the id can go to a new process that
        // leads a group of its own; one that started at another time than our leader is not ours.
        const QByteArray start = processStart(group);
        if (!start.isEmpty() && start != leaderStart) {
            return;
        }
        if (::kill(-group, 0) == 0) {
            ::kill(-group, SIGKILL);
        }
    });
}

void JobProcess::onFinished(int exitCode, QProcess::ExitStatus)
{
    m_limitTimer.stop();
    if (!m_completion.markCompleted()) {
        return;
    }
    JobProcessResult result;
    result.timedOut = m_completion.didTimeOut();
    if (result.timedOut) {
        result.exitCode = 124;
    } else {
        m_collector.appendStdout(m_process->readAllStandardOutput());
        m_collector.appendStderr(m_process->readAllStandardError());
        // After a crash QProcess reports the signal number as the exit code.
        result.exitCode = exitCode;
    }
    result.stdoutBytes = m_collector.stdoutBytes();
    result.stderrBytes = m_collector.stderrBytes();
    result.stdoutCut = m_collector.stdoutCut();
    result.stderrCut = m_collector.stderrCut();
    // Reported from QProcess's own later pass, never from inside start(): no further hop is needed.
    emit finished(result);
}

void JobProcess::onError(QProcess::ProcessError error)
{
    // A crash is reported here too, before `finished`; only a failed launch ends the run from here.
    if (error != QProcess::FailedToStart) {
        return;
    }
    m_limitTimer.stop();
    if (!m_completion.markCompleted()) {
        return;
    }
    const QString message = m_process->errorString();
    QMetaObject::invokeMethod(
        this, [this, message] { emit failedToStart(message); }, Qt::QueuedConnection);
}

} // namespace velmora

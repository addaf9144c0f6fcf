#pragma once

#include "services/jobs/JobProcessResult.h"
#include "services/jobs/PipeCollector.h"
#include "services/jobs/ProcessCompletionState.h"
#include "services/jobs/RunLimits.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velmora {

/**
 * One run of a job's command in a login zsh: owns the process, captures both streams up to the byte
 * limit, and stops the whole process group at the time limit (terminate, then kill after the grace
 * period if any member is left). Emits exactly one of `finished` or `failedToStart`, always from a later
 * event-loop pass than `start()`. Lives on the main thread.
 */
class JobProcess : public QObject
{
    Q_OBJECT

public:
    /** `environment` is the whole environment of the run, as jobEnvironment() makes it. */
    JobProcess(QString effectiveCommand, QString workingDirectory, QProcessEnvironment environment,
               const RunLimits& limits, QObject* parent = nullptr);
    ~JobProcess() override;

    void start();
    /** The process id, which is also its process group id; 0 before launch. */
    qint64 processId() const;

    /** The arguments of /bin/zsh for a command: the fixed wrapper, the script name and the command. */
    static QStringList shellArguments(const QString& effectiveCommand);
    /** HOME, USER, LANG and LC_ALL, and nothing of the application's own environment. */
    static QProcessEnvironment jobEnvironment();

signals:
    void finished(const velmora::JobProcessResult& result);
    void failedToStart(const QString& message);

private:
    void readStdout();
    void readStderr();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void onLimitReached();

    QProcess* m_process;
    QString m_command;
    QString m_workingDirectory;
    QProcessEnvironment m_environment;
    RunLimits m_limits;
    PipeCollector m_collector;
    ProcessCompletionState m_completion;
    QTimer m_limitTimer;
};

} // namespace velmora

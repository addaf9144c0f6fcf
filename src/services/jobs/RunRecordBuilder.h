#pragma once

#include "core/model/AIRuntimeKind.h"
#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "services/jobs/JobProcessResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora {

/** The facts of one admitted run that its record needs besides the process's output. */
struct RunContext
{
    QString runId;
    QString jobId;
    QString jobName;
    CronJob::JobType jobType = CronJob::JobType::Command;
    ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Manual;
    AIRuntimeKind runtime = AIRuntimeKind::Bash;
    QDateTime startedAt;
    /** Whether failure notifications were on when the run was admitted. */
    bool notificationsEnabled = true;
};

/**
 * Turns a finished process into its run record: decodes both streams, reads the AI usage, cuts the texts
 * to their stored length and appends the notes on time limit and capture. Pure; runs on a worker thread.
 */
class RunRecordBuilder
{
public:
    RunRecordBuilder() = delete;

    static ExecutionLog build(const RunContext& context, const JobProcessResult& result, const QDateTime& finishedAt,
                              qsizetype maxStoredGraphemes);

    /**
     * Decodes captured bytes leniently: a sequence left incomplete by a cut at the byte limit is dropped,
     * any other invalid byte becomes U+FFFD, so output is never lost to its encoding.
     */
    static QString decode(const QByteArray& bytes, bool cutAtLimit);

    /** The result of a job that was not started because its working folder is gone. */
    static JobProcessResult missingFolderResult(const QString& folder);
    /** The result of a job whose process the system refused to start, for `reason`. */
    static JobProcessResult launchFailedResult(const QString& reason);

    static QString timeLimitNote();
    static QString captureNote();
    static QString missingFolderNote(const QString& folder);
    static QString launchFailedNote(const QString& reason);
};

} // namespace velmora

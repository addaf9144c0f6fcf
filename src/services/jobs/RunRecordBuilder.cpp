#include "services/jobs/RunRecordBuilder.h"

#include "core/usage/AIUsageParser.h"
#include "core/text/Graphemes.h"

#include <QStringDecoder>

namespace velmora {

QString RunRecordBuilder::timeLimitNote()
{
    return QStringLiteral("\nVelmora stopped this job after the 60-minute execution limit.");
}

QString RunRecordBuilder::captureNote()
{
    return QStringLiteral("\nVelmora stopped capturing output after 1 MB per stream.");
}

QString RunRecordBuilder::missingFolderNote(const QString& folder)
{
    return QStringLiteral("Velmora did not start this job because its working folder no longer exists: ") + folder;
}

JobProcessResult RunRecordBuilder::missingFolderResult(const QString& folder)
{
    JobProcessResult result;
    result.exitCode = 1;
    result.stderrBytes = missingFolderNote(folder).toUtf8();
    return result;
}

QString RunRecordBuilder::launchFailedNote(const QString& reason)
{
    return QStringLiteral("Velmora could not start this job because the system refused to start it: ") + reason;
}

JobProcessResult RunRecordBuilder::launchFailedResult(const QString& reason)
{
    JobProcessResult result;
    result.exitCode = 1;
    result.stderrBytes = launchFailedNote(reason).toUtf8();
    return result;
}

QString RunRecordBuilder::decode(const QByteArray& bytes, bool cutAtLimit)
{
    if (!cutAtLimit) {
        return QString::fromUtf8(bytes);
    }
    // The stateful decoder holds an unfinished trailing sequence back instead of replacing it; that tail is
    // exactly the character the byte limit split, so it is dropped. Invalid bytes inside still become U+FFFD.
    // It drops a leading byte order mark as fromUtf8 does: reaching the limit must not change the text's start.
    QStringDecoder decoder(QStringConverter::Utf8);
    return decoder.decode(bytes);
}

ExecutionLog RunRecordBuilder::build(const RunContext& context, const JobProcessResult& result,
                                     const QDateTime& finishedAt, qsizetype maxStoredGraphemes)
{
    QString out = decode(result.stdoutBytes, result.stdoutCut);
    const QString err = decode(result.stderrBytes, result.stderrCut);

    std::optional<AIUsageSnapshot> usage = AIUsageParser::parse(out, context.runtime);
    if (!usage) {
        usage = AIUsageParser::parse(err, context.runtime);
    }
    if (isPrompt(context.jobType)) {
        out = AIUsageParser::displayOutput(out, usage);
    }

    ExecutionLog log = ExecutionLog::create(context.runId, context.jobId, context.trigger, context.startedAt);
    log.startedAt = context.startedAt;
    log.finishedAt = finishedAt;
    log.exitCode = result.exitCode;
    log.executionRuntime = context.runtime;
    // An empty output is stored as the empty text, never as none.
    log.stdout = out.isEmpty() ? QString(QLatin1String("")) : leftGraphemes(out, maxStoredGraphemes);
    QString storedErr = leftGraphemes(err, maxStoredGraphemes);
    if (result.timedOut) {
        storedErr += timeLimitNote();
    }
    if (result.outputWasTruncated()) {
        storedErr += captureNote();
    }
    if (!storedErr.isEmpty()) {
        log.stderr = storedErr;
    }
    if (usage) {
        log.applyAIUsage(*usage, context.runtime);
    }
    return log;
}

} // namespace velmora

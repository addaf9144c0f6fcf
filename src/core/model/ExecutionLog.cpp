/*
 * Creates run records, copies reported AI usage into them, and converts the trigger to and from
 * text. A record from create has no finish time, exit code or usage; applyAIUsage fills in the
 * usage fields, and the caller sets the rest.
 */
#include "core/model/ExecutionLog.h"

#include "core/text/EnumText.h"

#include <QUuid>

namespace velmora {

ExecutionLog ExecutionLog::create(const QString& id, const QString& jobId, ExecutionTrigger trigger,
                                  const QDateTime& now)
{
    ExecutionLog log;
    log.id = id;
    log.jobId = jobId;
    log.trigger = trigger;
    log.startedAt = now;
    return log;
}

QString ExecutionLog::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void ExecutionLog::applyAIUsage(const AIUsageSnapshot& usage, std::optional<AIRuntimeKind> fallback)
{
    // With neither a runtime in the snapshot nor a fallback, the kind stays absent, yet the
    // general figures below are still copied.
    const std::optional<AIRuntimeKind> kind = usage.runtime ? usage.runtime : fallback;
    executionRuntime = kind;
    // Absent values are copied as well, so a second call clears the figures that the new snapshot
    // lacks.
    aiTotalCostUSD = usage.totalCostUSD;
    aiInputTokens = usage.inputTokens;
    aiOutputTokens = usage.outputTokens;
    aiCacheCreationInputTokens = usage.cacheCreationInputTokens;
    aiCacheReadInputTokens = usage.cacheReadInputTokens;
    aiReasoningOutputTokens = usage.reasoningOutputTokens;
    aiTotalTokens = usage.totalTokens();
    aiSessionId = usage.sessionId;
    // An empty optional compares unequal to Claude, so no separate check is needed. If a record
    // filled for Claude later gets Codex usage, its claude fields keep their earlier values.
    if (kind == AIRuntimeKind::Claude) {
        claudeTotalCostUSD = usage.totalCostUSD;
        claudeInputTokens = usage.inputTokens;
        claudeOutputTokens = usage.outputTokens;
        claudeCacheCreationInputTokens = usage.cacheCreationInputTokens;
        claudeCacheReadInputTokens = usage.cacheReadInputTokens;
        claudeSessionId = usage.sessionId;
    }
}

const QList<ExecutionLog::ExecutionTrigger>& allExecutionTriggers()
{
    static const QList<ExecutionLog::ExecutionTrigger> triggers{ExecutionLog::ExecutionTrigger::Scheduled,
                                                                ExecutionLog::ExecutionTrigger::Manual,
                                                                ExecutionLog::ExecutionTrigger::Cli};
    return triggers;
}

QString toString(ExecutionLog::ExecutionTrigger trigger)
{
    switch (trigger) {
    case ExecutionLog::ExecutionTrigger::Scheduled:
        return QStringLiteral("scheduled");
    case ExecutionLog::ExecutionTrigger::Manual:
        return QStringLiteral("manual");
    case ExecutionLog::ExecutionTrigger::Cli:
        return QStringLiteral("cli");
    }
    return {};
}

std::optional<ExecutionLog::ExecutionTrigger> executionTriggerFromString(const QString& text)
{
    // Only triggers in the list can be recognised, so a new one must be added there too.
    return enumFromString(allExecutionTriggers(), text);
}

} // namespace velmora

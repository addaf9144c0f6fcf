#pragma once

#include "core/model/AIRuntimeKind.h"
#include "core/usage/AIUsageSnapshot.h"

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/**
 * One run of a job and the row type of table "execution_logs": times, exit code, outputs, trigger, the AI
 * tool that produced it and what that tool reported. Summary reads leave `stdout` and `stderr` absent.
 */
struct ExecutionLog
{
    /** Stored as the case name; this application records the first two, reading accepts all three. */
    enum class ExecutionTrigger { Scheduled, Manual, Cli };

    /** Column expressions that queries use by name. */
    struct Columns
    {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String startedAt{"startedAt"};
    };

    QString id;
    QString jobId;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;
    std::optional<qint64> exitCode;
    // Named like their columns; glibc defines the stdio macros of these names as themselves.
    std::optional<QString> stdout;
    std::optional<QString> stderr;
    ExecutionTrigger trigger = ExecutionTrigger::Manual;
    std::optional<AIRuntimeKind> executionRuntime;
    std::optional<double> aiTotalCostUSD;
    std::optional<qint64> aiInputTokens;
    std::optional<qint64> aiOutputTokens;
    std::optional<qint64> aiCacheCreationInputTokens;
    std::optional<qint64> aiCacheReadInputTokens;
    std::optional<qint64> aiReasoningOutputTokens;
    std::optional<qint64> aiTotalTokens;
    std::optional<QString> aiSessionId;
    std::optional<double> claudeTotalCostUSD;
    std::optional<qint64> claudeInputTokens;
    std::optional<qint64> claudeOutputTokens;
    std::optional<qint64> claudeCacheCreationInputTokens;
    std::optional<qint64> claudeCacheReadInputTokens;
    std::optional<QString> claudeSessionId;

    /** A fresh run: the three given fields, started at `now`, everything else absent. */
    static ExecutionLog create(const QString& id, const QString& jobId, ExecutionTrigger trigger,
                               const QDateTime& now);

    /** A fresh run id: a random UUID in upper case. */
    static QString newId();

    /**
     * Copies the usage into the record. The kind is the snapshot's own, else `fallback`; the older claude
     * columns are filled only when that kind is Claude and are left alone otherwise.
     */
    void applyAIUsage(const AIUsageSnapshot& usage, std::optional<AIRuntimeKind> fallback);

    bool operator==(const ExecutionLog&) const = default;
};

/** All triggers in declaration order. */
const QList<ExecutionLog::ExecutionTrigger>& allExecutionTriggers();

QString toString(ExecutionLog::ExecutionTrigger trigger);
/** Exact, case-sensitive stored texts only; nothing for anything else. */
std::optional<ExecutionLog::ExecutionTrigger> executionTriggerFromString(const QString& text);

} // namespace velmora

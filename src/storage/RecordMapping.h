#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/launchd/ManagedService.h"
#include "storage/sql/Connection.h"
#include "storage/sql/RowReader.h"

#include <QString>

namespace velmora {

// Rows of the application's three tables. Decoding is by column name and strict (see RowReader); every
// column of a record is written, absent values as NULL.

template <>
struct RowMapping<CronJob>
{
    struct Columns
    {
        explicit Columns(const RowReader& row);
        RowReader::Column id, name, schedule, command, isActive, jobType, prompt, workingDirectory, groupName,
            tagsText, executionPermission, createdAt, updatedAt;
    };
    static CronJob decode(const RowReader& row, const Columns& columns);
};

template <>
struct RowMapping<ExecutionLog>
{
    struct Columns
    {
        explicit Columns(const RowReader& row);
        RowReader::Column id, jobId, startedAt, finishedAt, exitCode, stdoutText, stderrText, trigger,
            executionRuntime, aiTotalCostUSD, aiInputTokens, aiOutputTokens, aiCacheCreationInputTokens,
            aiCacheReadInputTokens, aiReasoningOutputTokens, aiTotalTokens, aiSessionId, claudeTotalCostUSD,
            claudeInputTokens, claudeOutputTokens, claudeCacheCreationInputTokens, claudeCacheReadInputTokens,
            claudeSessionId;
    };
    static ExecutionLog decode(const RowReader& row, const Columns& columns);
};

template <>
struct RowMapping<ManagedService>
{
    struct Columns
    {
        explicit Columns(const RowReader& row);
        RowReader::Column id, name, command, workingDirectory, port, autoStart, keepAlive, importedPlistPath,
            importedLabel, createdAt;
    };
    static ManagedService decode(const RowReader& row, const Columns& columns);
};

/**
 * Inserts the record, or updates every other column of the row with its id. Never a REPLACE: that would
 * delete the row first and, with foreign keys on, cascade to the job's runs.
 */
void upsertJob(Connection& connection, const CronJob& job);
void upsertLog(Connection& connection, const ExecutionLog& log);
void upsertService(Connection& connection, const ManagedService& service);

} // namespace velmora

#include "storage/RunQueries.h"

#include "storage/RecordTable.h"

namespace velmora {

namespace {

// Each summary statement is "SELECT ", the summary column list and its tail, joined as they are.
QString summarySelect(const char* tail)
{
    return u"SELECT " + RunQueries::summaryColumns() + QString::fromUtf8(tail);
}

} // namespace

const RecordTable<ExecutionLog>& RunQueries::table()
{
    using Log = ExecutionLog;
    static const RecordTable<ExecutionLog> runs(
        QStringLiteral("execution_logs"),
        {
            column("id", &Log::id),
            column("jobId", &Log::jobId),
            column("startedAt", &Log::startedAt),
            column("finishedAt", &Log::finishedAt),
            column("exitCode", &Log::exitCode),
            leftOutOfSummaries(column("stdout", &Log::stdout)),
            leftOutOfSummaries(column("stderr", &Log::stderr)),
            enumColumn("trigger", &Log::trigger, &toString, &executionTriggerFromString),
            enumColumn("executionRuntime", &Log::executionRuntime, &toString, &aiRuntimeKindFromString),
            column("aiTotalCostUSD", &Log::aiTotalCostUSD),
            column("aiInputTokens", &Log::aiInputTokens),
            column("aiOutputTokens", &Log::aiOutputTokens),
            column("aiCacheCreationInputTokens", &Log::aiCacheCreationInputTokens),
            column("aiCacheReadInputTokens", &Log::aiCacheReadInputTokens),
            column("aiReasoningOutputTokens", &Log::aiReasoningOutputTokens),
            column("aiTotalTokens", &Log::aiTotalTokens),
            column("aiSessionId", &Log::aiSessionId),
            column("claudeTotalCostUSD", &Log::claudeTotalCostUSD),
            column("claudeInputTokens", &Log::claudeInputTokens),
            column("claudeOutputTokens", &Log::claudeOutputTokens),
            column("claudeCacheCreationInputTokens", &Log::claudeCacheCreationInputTokens),
            column("claudeCacheReadInputTokens", &Log::claudeCacheReadInputTokens),
            column("claudeSessionId", &Log::claudeSessionId),
        });
    return runs;
}

const QString& RunQueries::summaryColumns()
{
    static const QString columns = table().summaryColumns();
    return columns;
}

void RunQueries::upsert(Connection& connection, const ExecutionLog& log)
{
    table().upsert(connection, log);
}

QList<ExecutionLog> RunQueries::fetchSummaries(Connection& connection, const QString& jobId, qint64 limit)
{
    static const QString sql = summarySelect("\nFROM execution_logs\nWHERE jobId = ?\nORDER BY startedAt DESC\nLIMIT ?");
    Statement statement = connection.prepare(sql);
    statement.bind(1, jobId).bind(2, limit);
    return table().fetchAll(statement);
}

std::optional<ExecutionLog> RunQueries::fetchOne(Connection& connection, const QString& id)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT * FROM execution_logs WHERE id = ?"));
    statement.bind(1, id);
    return table().fetchOne(statement);
}

QList<ExecutionLog> RunQueries::fetchSince(Connection& connection, const QDateTime& since)
{
    static const QString sql = summarySelect("\nFROM execution_logs\nWHERE startedAt >= ?\nORDER BY startedAt ASC");
    Statement statement = connection.prepare(sql);
    statement.bind(1, since);
    return table().fetchAll(statement);
}

RunHistory RunQueries::fetchHistorySince(Connection& connection, const QDateTime& since)
{
    // Read-only: nothing stores summaries, so the id column needs no binding.
    using Run = RunSummary;
    static const RecordTable<RunSummary> runs(QStringLiteral("execution_logs"),
                                              {
                                                  {QStringLiteral("id"), nullptr,
                                                   [](const RowReader& row, const RowReader::Column& c,
                                                      RunSummary& run) { run.id = row.text(c); }},
                                                  column("jobId", &Run::jobId),
                                                  column("startedAt", &Run::startedAt),
                                                  column("finishedAt", &Run::finishedAt),
                                                  column("exitCode", &Run::exitCode),
                                                  enumColumn("trigger", &Run::trigger, &toString,
                                                             &executionTriggerFromString),
                                              });
    static const QString sql = u"SELECT " + runs.columnNames().join(QStringLiteral(", "))
        + u"\nFROM execution_logs\nWHERE startedAt >= ?\nORDER BY startedAt ASC";
    RunHistory history;
    {
        Statement statement = connection.prepare(sql);
        statement.bind(1, since);
        runs.forEach(statement, [&history](RunSummary&& run) {
            auto list = history.find(run.jobId);
            if (list == history.end()) {
                list = history.insert(run.jobId, {});
            }
            // One job id text shared by all of the job's runs, not one per row.
            run.jobId = list.key();
            list->append(std::move(run));
        });
    }
    // Growth leaves up to half of each list unused; the window holds these for as long as it shows.
    for (QList<RunSummary>& list : history) {
        list.squeeze();
    }
    // Weeks of runs went through this reader's page cache, which would keep them for nothing: the next
    // such read comes half a minute later at the earliest, and the other reads want other pages.
    connection.releaseCache();
    return history;
}

QList<ExecutionLog> RunQueries::fetchLastFinishedPerJob(Connection& connection, const QDateTime& since)
{
    // One backward walk per job on the (jobId, startedAt) index, stopping at its first finished run: the cost
    // follows the number of jobs, not the size of the history (numbering every run of the window did not).
    static const QString sql = summarySelect("\nFROM execution_logs\n"
                                             "WHERE rowid IN (\n"
                                             "    SELECT (\n"
                                             "        SELECT run.rowid FROM execution_logs AS run\n"
                                             "        WHERE run.jobId = jobs.id AND run.startedAt >= ?1\n"
                                             "            AND run.exitCode IS NOT NULL\n"
                                             "        ORDER BY run.startedAt DESC\n"
                                             "        LIMIT 1\n"
                                             "    )\n"
                                             "    FROM jobs\n"
                                             ")");
    Statement statement = connection.prepare(sql);
    statement.bind(1, since);
    return table().fetchAll(statement);
}

qint64 RunQueries::countBefore(Connection& connection, const QDateTime& cutoff)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT COUNT(*) FROM execution_logs WHERE startedAt < ?"));
    statement.bind(1, cutoff).step();
    return statement.int64At(0);
}

qint64 RunQueries::deleteBefore(Connection& connection, const QDateTime& cutoff)
{
    Statement statement = connection.prepare(QStringLiteral("DELETE FROM execution_logs WHERE startedAt < ?"));
    statement.bind(1, cutoff).step();
    return connection.changes();
}

} // namespace velmora

#include "storage/RunQueries.h"

#include "storage/RecordTable.h"
#include "storage/sql/Connection.h"
#include "storage/sql/ValueFormat.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>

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

namespace {

/** Where a tail read from the middle of a text starts: after the first line break, else at a whole character. */
qsizetype tailStart(const QByteArray& bytes)
{
    const qsizetype newline = bytes.indexOf('\n');
    if (newline >= 0 && newline + 1 < bytes.size()) {
        return newline + 1;
    }
    qsizetype start = 0;
    // UTF-8 continuation bytes never begin a character.
    while (start < bytes.size() && start < 3 && (uchar(bytes[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return start;
}

/** The last `maxBytes` of one text column of the row; the value is read in place, never whole. */
QString readTail(Connection& connection, const char* column, qint64 rowId, qint64 maxBytes, bool* shortened)
{
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(connection.handle(), "main", "execution_logs", column, rowId, 0, &blob);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        connection.throwError(rc);
    }
    const qint64 size = sqlite3_blob_bytes(blob);
    const qint64 from = std::max<qint64>(0, size - maxBytes);
    QByteArray bytes(qsizetype(size - from), Qt::Uninitialized);
    rc = bytes.isEmpty() ? SQLITE_OK : sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), int(from));
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) {
        connection.throwError(rc);
    }
    if (from == 0) {
        return QString::fromUtf8(bytes);
    }
    *shortened = true;
    return QString::fromUtf8(QByteArrayView(bytes).sliced(tailStart(bytes)));
}

} // namespace

std::optional<RunOutputTail> RunQueries::fetchOutputTail(Connection& connection, const QString& id, qint64 maxBytes)
{
    // typeof() is answered from the record header: neither output is loaded here.
    Statement statement = connection.prepare(
        QStringLiteral("SELECT rowid, typeof(stdout), typeof(stderr) FROM execution_logs WHERE id = ?"));
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    // The statement stays open: both values come from the same snapshot as the row.
    const qint64 rowId = statement.int64At(0);
    RunOutputTail tail;
    if (statement.textAt(1) == u"text") {
        tail.stdout = readTail(connection, "stdout", rowId, maxBytes, &tail.shortened);
    }
    if (statement.textAt(2) == u"text") {
        tail.stderr = readTail(connection, "stderr", rowId, maxBytes, &tail.shortened);
    }
    return tail;
}

QList<ExecutionLog> RunQueries::fetchSince(Connection& connection, const QDateTime& since)
{
    static const QString sql = summarySelect("\nFROM execution_logs\nWHERE startedAt >= ?\nORDER BY startedAt ASC");
    Statement statement = connection.prepare(sql);
    statement.bind(1, since);
    return table().fetchAll(statement);
}

namespace {

// Read-only: nothing stores summaries, so the id column needs no binding.
const RecordTable<RunSummary>& summaryTable()
{
    using Run = RunSummary;
    using Row = RowReader;
    using Column = RowReader::Column;
    // The compact fields are read through the record's types: the same strictness as a full read.
    static const RecordTable<RunSummary> runs(
        QStringLiteral("execution_logs"),
        {
            {QStringLiteral("id"), nullptr, [](const Row& row, const Column& c, Run& run) { run.id = row.text(c); }},
            {QStringLiteral("jobId"), nullptr,
             [](const Row& row, const Column& c, Run& run) { run.jobId = row.text(c); }},
            {QStringLiteral("startedAt"), nullptr,
             [](const Row& row, const Column& c, Run& run) { run.startedAt = row.date(c); }},
            {QStringLiteral("finishedAt"), nullptr,
             [](const Row& row, const Column& c, Run& run) { run.finishedAt = row.optionalDate(c); }},
            {QStringLiteral("exitCode"), nullptr,
             [](const Row& row, const Column& c, Run& run) { run.exitCode = row.optionalInt64(c); }},
            enumColumn("trigger", &Run::trigger, &toString, &executionTriggerFromString),
        });
    return runs;
}

const QString& summaryTableColumns()
{
    static const QString columns = summaryTable().columnNames().join(QStringLiteral(", "));
    return columns;
}

// The job's list, made when it is the job's first run; the run takes the job id its list's runs share.
QList<RunSummary>& listOf(RunHistory& history, RunSummary& run)
{
    auto list = history.find(run.jobId);
    if (list == history.end()) {
        list = history.insert(run.jobId, {});
    }
    // One job id text shared by all of the job's runs, not one per row.
    if (!list->isEmpty()) {
        run.jobId = list->constFirst().jobId;
    }
    return *list;
}

// Files a run under its job, after every run of the job that started no later: rows come in start and then
// row order, so the lists keep the order a whole read gives them.
void file(RunHistory& history, RunSummary&& run)
{
    QList<RunSummary>* list = &listOf(history, run);
    if (list->isEmpty() || !(run.startedAt < list->constLast().startedAt)) {
        list->append(std::move(run));
        return;
    }
    const auto at = std::upper_bound(list->cbegin(), list->cend(), run.startedAt,
                                     [](const QDateTime& start, const RunSummary& r) { return start < r.startedAt; });
    list->insert(at - list->cbegin(), std::move(run));
}

struct LastRow
{
    qint64 rowId = 0;
    QString runId;
};

LastRow lastRow(Connection& connection)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT rowid, id FROM execution_logs ORDER BY rowid DESC LIMIT 1"));
    if (!statement.step()) {
        return {};
    }
    return {statement.int64At(0), statement.textAt(1)};
}

std::optional<QString> runIdAt(Connection& connection, qint64 rowId)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT id FROM execution_logs WHERE rowid = ?"));
    statement.bind(1, rowId);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.textAt(0);
}

qint64 countSince(Connection& connection, const QDateTime& since)
{
    Statement statement = connection.prepare(QStringLiteral("SELECT COUNT(*) FROM execution_logs WHERE startedAt >= ?"));
    statement.bind(1, since).step();
    return statement.int64At(0);
}

// Drops every run started before `start`; each list is oldest first, so only its head is looked at.
void dropBefore(RunHistorySnapshot& snapshot, const QDateTime& start)
{
    QStringList stale;
    for (auto it = snapshot.runs.cbegin(); it != snapshot.runs.cend(); ++it) {
        if (!it->isEmpty() && it->constFirst().startedAt < start) {
            stale.append(it.key());
        }
    }
    for (const QString& jobId : stale) {
        QList<RunSummary>& list = snapshot.runs[jobId];
        const auto keep = std::lower_bound(list.cbegin(), list.cend(), start,
                                           [](const RunSummary& r, const QDateTime& at) { return r.startedAt < at; });
        const qsizetype dropped = keep - list.cbegin();
        snapshot.count -= dropped;
        if (dropped == list.size()) {
            snapshot.runs.remove(jobId);
        } else {
            list.remove(0, dropped);
            list.squeeze();
        }
        snapshot.changed = true;
    }
}

} // namespace

RunHistory RunQueries::fetchHistorySince(Connection& connection, const QDateTime& since)
{
    // Start and then row order: how a later read files new rows among runs that started at the same moment.
    static const QString sql = u"SELECT " + summaryTableColumns()
        + u"\nFROM execution_logs\nWHERE startedAt >= ?\nORDER BY startedAt ASC, rowid ASC";
    // Each job's list made at its final size first: grown one run at a time, the lists would hold up to twice
    // the history at once (and leave the allocator that much to give back) before they could be trimmed. The
    // count reads only the job and start index.
    static const QString countSql = QStringLiteral(
        "SELECT jobId, count(*) FROM execution_logs WHERE startedAt >= ? GROUP BY jobId");
    RunHistory history;
    {
        Statement statement = connection.prepare(countSql);
        statement.bind(1, since);
        while (statement.step()) {
            history[statement.textAt(0)].reserve(statement.int64At(1));
        }
    }
    {
        Statement statement = connection.prepare(sql);
        statement.bind(1, since);
        summaryTable().forEach(statement, [&history](RunSummary&& run) {
            listOf(history, run).append(std::move(run));
        });
    }
    // Runs written between the two reads find their list full: only those lists grow, and are trimmed again.
    for (auto it = history.begin(); it != history.end();) {
        if (it->isEmpty()) {
            it = history.erase(it);
        } else {
            if (it->capacity() > it->size()) {
                it->squeeze();
            }
            ++it;
        }
    }
    // Weeks of runs went through this reader's page cache, which would keep them for nothing: the next
    // such read comes half a minute later at the earliest, and the other reads want other pages.
    connection.releaseCache();
    return history;
}

RunHistorySnapshot RunQueries::readHistory(Connection& connection, const QDateTime& since)
{
    RunHistorySnapshot snapshot;
    const LastRow last = lastRow(connection);
    snapshot.runs = fetchHistorySince(connection, since);
    for (const QList<RunSummary>& list : std::as_const(snapshot.runs)) {
        snapshot.count += list.size();
    }
    snapshot.since = since;
    snapshot.lastRowId = last.rowId;
    snapshot.lastRowRunId = last.runId;
    snapshot.read = true;
    snapshot.changed = true;
    return snapshot;
}

RunHistorySnapshot RunQueries::refreshHistory(Connection& connection, const RunHistorySnapshot& base,
                                              const QDateTime& since)
{
    if (!base.read || since < base.since) {
        return readHistory(connection, since);
    }
    // A row id below the last one read can only be new when that row went and its id was handed out again.
    const LastRow last = lastRow(connection);
    if (last.rowId < base.lastRowId
        || (base.lastRowId > 0 && runIdAt(connection, base.lastRowId) != std::optional<QString>(base.lastRowRunId))) {
        return readHistory(connection, since);
    }
    RunHistorySnapshot next = base;
    next.since = since;
    next.changed = false;

    // Deleting a job deletes its runs.
    QSet<QString> jobs;
    {
        Statement statement = connection.prepare(QStringLiteral("SELECT id FROM jobs"));
        while (statement.step()) {
            jobs.insert(statement.textAt(0));
        }
    }
    QStringList gone;
    for (auto it = next.runs.cbegin(); it != next.runs.cend(); ++it) {
        if (!jobs.contains(it.key())) {
            gone.append(it.key());
        }
    }
    for (const QString& jobId : gone) {
        next.count -= next.runs.take(jobId).size();
        next.changed = true;
    }

    dropBefore(next, since);

    // Runs written before they finished are the ones that change in place.
    static const QString oneSql = u"SELECT " + summaryTableColumns() + u"\nFROM execution_logs\nWHERE id = ?";
    QList<std::pair<QString, qsizetype>> open;
    for (auto it = next.runs.cbegin(); it != next.runs.cend(); ++it) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            const RunSummary& run = it->at(i);
            if (!run.exitCode && !run.finishedAt) {
                open.append({it.key(), i});
            }
        }
    }
    if (!open.isEmpty()) {
        Statement statement = connection.prepare(oneSql);
        for (const auto& [jobId, index] : open) {
            const RunSummary& held = next.runs.value(jobId).at(index);
            statement.reset();
            statement.bind(1, held.id.toString());
            std::optional<RunSummary> now = summaryTable().fetchOne(statement);
            if (!now) {
                continue; // gone: the count below tells
            }
            if (now->jobId != jobId || now->startedAt != held.startedAt) {
                return readHistory(connection, since);
            }
            if (!(*now == held)) {
                now->jobId = held.jobId;
                next.runs[jobId][index] = std::move(*now);
                next.changed = true;
            }
        }
    }

    // The new rows are found by their row ids; through the start index, SQLite would walk weeks of runs to
    // spare sorting a handful.
    static const QString newSql = u"SELECT " + summaryTableColumns()
        + u"\nFROM execution_logs NOT INDEXED\nWHERE rowid > ? AND startedAt >= ?\nORDER BY startedAt ASC, rowid ASC";
    {
        Statement statement = connection.prepare(newSql);
        statement.bind(1, base.lastRowId).bind(2, since);
        summaryTable().forEach(statement, [&next](RunSummary&& run) {
            file(next.runs, std::move(run));
            ++next.count;
            next.changed = true;
        });
    }

    const qint64 stored = countSince(connection, since);
    if (stored != next.count) {
        // A prune deletes every run before a moment: none is left between the start and the oldest run.
        Statement statement = connection.prepare(QStringLiteral("SELECT MIN(startedAt) FROM execution_logs WHERE startedAt >= ?"));
        statement.bind(1, since).step();
        if (statement.isNull(0)) {
            next.changed = next.changed || !next.runs.isEmpty();
            next.runs.clear();
            next.count = 0;
        } else if (const std::optional<QDateTime> oldest = parseDate(statement.textAt(0))) {
            dropBefore(next, *oldest);
        }
        if (stored != next.count) {
            return readHistory(connection, since);
        }
    }
    next.lastRowId = last.rowId;
    next.lastRowRunId = last.runId;
    return next;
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

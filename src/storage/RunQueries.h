#pragma once

#include "core/model/ExecutionLog.h"
#include "core/model/RunOutputTail.h"
#include "core/model/RunSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class Connection;
template <typename Record>
class RecordTable;

/**
 * Table "execution_logs": its columns and every statement on it, on a connection the caller holds. Runs are
 * read in two shapes: full, and summaries, which read the two outputs as NULL so lists never load output text.
 */
class RunQueries
{
public:
    RunQueries() = delete;

    static const RecordTable<ExecutionLog>& table();
    /** The column list of the summary reads: every column in record order, outputs as NULL. */
    static const QString& summaryColumns();

    /** Updates the row with the run's id, or inserts it; an unknown job id fails on the foreign key. */
    static void upsert(Connection& connection, const ExecutionLog& log);
    /** The job's newest runs first, at most `limit` (negative: all), as summaries. */
    static QList<ExecutionLog> fetchSummaries(Connection& connection, const QString& jobId, qint64 limit);
    /** One run in full, or nothing. */
    static std::optional<ExecutionLog> fetchOne(Connection& connection, const QString& id);
    /**
     * The last `maxBytes` of each output of a run, from the first line that starts inside them (or the first
     * whole character of a line longer than that), read through incremental BLOB I/O so the rest of the
     * value is never loaded; nothing when the run is gone. An output stored as anything but text is left
     * absent: the full read reports it.
     */
    static std::optional<RunOutputTail> fetchOutputTail(Connection& connection, const QString& id, qint64 maxBytes);
    /** Runs started at or after `since`, as summaries, oldest first. */
    static QList<ExecutionLog> fetchSince(Connection& connection, const QDateTime& since);
    /** Runs started at or after `since`, grouped by job, each list oldest first. */
    static RunHistory fetchHistorySince(Connection& connection, const QDateTime& since);
    /** The history since `since`, read whole, with what a later refreshHistory() starts from. */
    static RunHistorySnapshot readHistory(Connection& connection, const QDateTime& since);
    /**
     * The history since `since` from `base` and what changed after it: new runs, runs that had not finished,
     * runs before `since` or of deleted jobs dropped, and a prune's oldest runs. A count of the stored runs
     * checks the result; whatever it cannot account for (a single run deleted, a row id handed out again, a
     * start moved back) is read whole. A finished run rewritten in place is not seen until a whole read.
     */
    static RunHistorySnapshot refreshHistory(Connection& connection, const RunHistorySnapshot& base,
                                             const QDateTime& since);
    /** Per job, its newest run started at or after `since` that has an exit code, as summaries. */
    static QList<ExecutionLog> fetchLastFinishedPerJob(Connection& connection, const QDateTime& since);
    /** Runs started strictly before `cutoff`. */
    static qint64 countBefore(Connection& connection, const QDateTime& cutoff);
    /** Deletes the runs started strictly before `cutoff`; gives how many went. */
    static qint64 deleteBefore(Connection& connection, const QDateTime& cutoff);
};

} // namespace velmora

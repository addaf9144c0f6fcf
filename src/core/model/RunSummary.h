#pragma once

#include "core/model/ExecutionLog.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

/**
 * A run's id as a history holds it: 16 bytes when it is an upper-case UUID without braces, the form this
 * application gives every run, and the text itself otherwise. Either way it gives back the same text.
 */
class RunId
{
public:
    RunId() = default;
    // Implicit: an id is assigned and compared as the text it stands for.
    RunId(const QString& text); // NOLINT(google-explicit-constructor)

    QString toString() const;
    bool isEmpty() const { return m_uuid.isNull() && m_text.isEmpty(); }

    bool operator==(const RunId&) const = default;
    friend bool operator==(const RunId& id, const QString& text) { return id.toString() == text; }

private:
    QUuid m_uuid;
    QString m_text;
};

/**
 * What views of many runs read of a run: its identity, times, exit code and trigger. Several times smaller
 * than a summary `ExecutionLog`, which matters when a window holds weeks of history.
 */
struct RunSummary
{
    RunId id;
    QString jobId;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;
    std::optional<qint64> exitCode;
    ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Manual;

    RunSummary() = default;
    // Implicit: wherever a record is at hand, its summary is what a history view takes.
    RunSummary(const ExecutionLog& log); // NOLINT(google-explicit-constructor)

    bool operator==(const RunSummary&) const = default;
};

/** Runs grouped by job id, each list oldest first. */
using RunHistory = QHash<QString, QList<RunSummary>>;

/**
 * A window's run history as read, with what the next read needs to read only what changed since: the start
 * it covers, the table's newest row and how many runs it holds.
 */
struct RunHistorySnapshot
{
    RunHistory runs;
    /** Runs started at or after this are held. */
    QDateTime since;
    /** The highest row of the table when read, and that row's run id: a row id handed out again shows. */
    qint64 lastRowId = 0;
    QString lastRowRunId;
    qint64 count = 0;
    /** False for a snapshot that was never read, which the next read reads whole. */
    bool read = false;
    /** Whether the read that made it found anything different from the snapshot it started from. */
    bool changed = true;
};

} // namespace velmora

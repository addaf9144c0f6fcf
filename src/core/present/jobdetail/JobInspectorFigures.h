#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/present/theme/ThemePalette.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace velmora {

/**
 * What the job inspector derives from a job and its loaded runs (newest first, at most ten, without
 * output). Every value is computed afresh from its arguments.
 */
class JobInspectorFigures
{
public:
    /** How many runs the inspector loads. */
    static constexpr qint64 loadedRuns = 10;

    /** The prompt of a prompt job (empty when it has none), else the command. */
    static QString bodyText(const CronJob& job);
    static QString symbol(CronJob::JobType type);

    /** The next `count` runs of an active job after `now`, strictly increasing; none for a paused job. */
    static QList<QDateTime> upcomingRuns(const CronJob& job, const QDateTime& now, const QTimeZone& zone,
                                         int count = 3);

    static int successCount(const QList<ExecutionLog>& logs);
    static int failureCount(const QList<ExecutionLog>& logs);
    /** Seconds of the finished runs among the eight newest, oldest first; a negative span counts as 0. */
    static QList<double> durationSeries(const QList<ExecutionLog>& logs);
    /** The mean of `durationSeries`, or "—" when it is empty. */
    static QString averageDurationText(const QList<ExecutionLog>& logs);
    /** "—" while the run goes on, else its length, never negative. */
    static QString durationText(const ExecutionLog& log);
    /** The newest run's age at `now`, or "—" when none is loaded. */
    static QString previousRunText(const QList<ExecutionLog>& logs, const QDateTime& now);

    /** The dot of a run: in progress, succeeded or failed. */
    static ThemeColor statusColor(const ExecutionLog& log);
    /** "実行中…" or "終了コード n", the sign kept. */
    static QString exitText(const ExecutionLog& log);
    /** Colour of the exit text: `danger` unless the code is 0. */
    static ThemeColor exitColor(const ExecutionLog& log);

    /** The confirmation asked before a delete. */
    static QString deleteMessage(const CronJob& job);
};

} // namespace velmora

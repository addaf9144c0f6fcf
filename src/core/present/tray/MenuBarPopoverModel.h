#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "core/present/theme/ThemePalette.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

/**
 * What the tray popover and its job rows show, computed from the job store's published state and the
 * popover's map of recent runs. Pure functions of their arguments: "now" and the zone dates are judged in
 * are passed in.
 */
class MenuBarPopoverModel
{
public:
    /** The earliest next run over the active jobs; only the date is shown. */
    struct NextRun
    {
        QString job;
        QDateTime date;
        bool operator==(const NextRun&) const = default;
    };

    /** A status dot's palette colour and the opacity it is painted at. */
    struct Dot
    {
        ThemeColor color = ThemeColor::Success;
        double opacity = 1.0;
        bool operator==(const Dot&) const = default;
    };

    /** How far back the popover looks for each job's last finished run, in calendar days. */
    static constexpr int recentRunDays = 14;

    static qsizetype activeCount(const QList<CronJob>& jobs);
    /** Active jobs that are not running and whose last finished run ended with a non-zero exit code. */
    static qsizetype failingCount(const QList<CronJob>& jobs, const QHash<QString, int>& runningJobCounts,
                                  const QHash<QString, ExecutionLog>& lastLogByJob);
    /** Of equal dates, the job earlier in the list wins. */
    static std::optional<NextRun> nextRun(const QList<CronJob>& jobs,
                                          const QHash<QString, QDateTime>& nextExecutionByJob);
    /** The header's next-run text: "次回 HH:mm" today, else the short date-time text. */
    static QString formatTimeShort(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);
    /** A row's next-run text: "HH:mm" today, "明日 HH:mm" tomorrow, else "M/d HH:mm". */
    static QString nextTimeText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

    static bool isRunning(const QHash<QString, int>& runningJobCounts, const QString& jobId);
    /** First matching case wins: paused, running, no recent run, success, failure. */
    static Dot dotColor(const CronJob& job, bool running, const std::optional<ExecutionLog>& lastLog);
    static QString dotTooltip(const CronJob& job, bool running, const std::optional<ExecutionLog>& lastLog);

    /**
     * The start of the recent-run window: 14 calendar days in `zone` before `now` (the same wall-clock time),
     * or `now` when that cannot be formed.
     */
    static QDateTime recentRunsSince(const QDateTime& now, const QTimeZone& zone);

    static QString failureBadgeText(qsizetype failing);
    static QString countsText(qsizetype active, qsizetype total);
    static QString toggleAccessibleName(const CronJob& job);
    static QString toggleAccessibleValue(bool isActive);
    /** The context menu's pause or resume item for the job's current state. */
    static QString toggleMenuText(bool isActive);
};

} // namespace velmora

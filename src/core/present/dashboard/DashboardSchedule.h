#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/mainwindow/NextUpEntry.h"
#include "core/present/theme/ThemeTint.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

/**
 * The dashboard's reads of jobs and their next runs: the upcoming items behind the schedule panel's
 * due count and next-run text, what a next-up selection opens, and the per-job judgements the hero
 * card reads.
 */
class DashboardSchedule
{
public:
    /** An upcoming job or automation run, by its row id ("job:" / "automation:" + id). */
    struct ScheduleEntry
    {
        QString id;
        QDateTime date;
        /** `date` in epoch milliseconds, the lowest value when invalid: what entries are compared by. */
        qint64 key = 0;
        bool operator==(const ScheduleEntry&) const = default;
    };

    /**
     * Active jobs' published dates, then active automations' next runs, stably by date: read once per
     * evaluation and shared by the schedule entries, the next-up strip and the hero's next run.
     */
    struct Upcoming
    {
        /** A job's or an automation's run; exactly one of the two is set. */
        struct Item
        {
            const CronJob* job = nullptr;
            const CodexAutomation* automation = nullptr;
            QDateTime date;
            qint64 key = 0;
        };
        QList<Item> items;
    };

    /** The earliest next run of an active job. */
    struct NextRun
    {
        const CronJob* job = nullptr;
        QDateTime date;
    };

    /** What a selected strip entry opens: nothing, a job, or a scheduled item by its row id. */
    using Target = std::variant<std::monostate, CronJob, QString>;

    /** Active jobs' published dates (not compared with `now`), then active automations' next runs; by date. */
    static QList<ScheduleEntry> scheduleEntries(const DashboardData& data);
    static QList<ScheduleEntry> scheduleEntries(const Upcoming& upcoming);
    /** Points into `data`, which must outlive it. */
    static Upcoming upcoming(const DashboardData& data);
    /** The order key of a date: epoch milliseconds; invalid dates first and equal, as QDateTime compares. */
    static qint64 orderKey(const QDateTime& date);
    /** Entries with now ≤ date < now + 24 h. */
    static qsizetype dueNext24hCount(const QList<ScheduleEntry>& entries, const QDateTime& now);

    /** The next-up strip shows at most this many entries. */
    static constexpr qsizetype nextUpLimit = 6;

    /**
     * Active jobs due strictly after `now` (dot: `dotColor`), then active automations (dot: info); by date,
     * jobs before automations on equal dates; the first six.
     */
    static QList<NextUpEntry> nextUpEntries(const DashboardData& data);
    static QList<NextUpEntry> nextUpEntries(const DashboardData& data, const Upcoming& upcoming);
    /** "job:" + id opens the first job with that id (an unknown id opens nothing); any other id is passed on. */
    static Target nextUpTarget(const QString& rowID, const QList<CronJob>& jobs);

    static qsizetype activeCount(const QList<CronJob>& jobs);
    /** The smallest date over active jobs; of equal dates the job earlier in the list. */
    static std::optional<NextRun> nextRun(const QList<CronJob>& jobs,
                                          const QHash<QString, QDateTime>& nextExecutionByJob);
    static std::optional<NextRun> nextRun(const Upcoming& upcoming);
    /** The last run of the list that has an exit code, or null. */
    static const RunSummary* newestSettledRun(const QList<RunSummary>& logs);
    /** The newest settled run failed; the active flag is not consulted. */
    static bool isFailingJob(const CronJob& job, const RunHistory& logsByJob);
    /** Paused: tertiary at 0.5; last settled run 0: success; another code: danger; none: tertiary at 0.7. */
    static ThemeTint dotColor(const CronJob& job, const RunHistory& logsByJob);
};

} // namespace velmora

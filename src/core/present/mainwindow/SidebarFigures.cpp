/*
 * Derives the sidebar's badges, scheduler line and seven-day run count from values handed in by
 * the caller. List badges come from the evaluated snapshot, the others from the stores' own
 * counts. The run count is a sum of two parts that share sevenDayCutoff, so both must be given the
 * same tick and zone to cover the same week.
 */
#include "core/present/mainwindow/SidebarFigures.h"

#include <algorithm>
#include <numeric>

namespace velmora {

using namespace Qt::StringLiterals;

std::optional<qsizetype> SidebarFigures::sidebarCount(SidebarItem item, const MainWindowModel::Input& input,
                                                      const MainWindowModel::Snapshot& model, qsizetype serviceCount)
{
    switch (item) {
    case SidebarItem::Overview:
        return std::nullopt;
    case SidebarItem::AllJobs:
    case SidebarItem::Running:
    case SidebarItem::Failing:
    case SidebarItem::Paused:
        return model.scopeCounts.value(item, 0);
    case SidebarItem::Automations:
        // The store's records, not the automations scope of the list, which would take routines in too.
        return input.automations.size();
    case SidebarItem::Services:
        return serviceCount;
    }
    // The switch has no default, so a compiler can warn about a destination without a case; this
    // line is left for values outside the enumeration.
    return std::nullopt;
}

bool SidebarFigures::isAlertBadge(SidebarItem item, qsizetype count)
{
    return item == SidebarItem::Failing && count > 0;
}

SidebarFigures::SchedulerStatus SidebarFigures::schedulerStatus(const MainWindowModel::Input& input)
{
    const auto active = std::count_if(input.jobs.cbegin(), input.jobs.cend(),
                                      [](const CronJob& job) { return job.isActive; });
    // Every entry counts, also one whose job has been deleted while its run goes on.
    const qsizetype running =
        std::accumulate(input.runningJobCounts.cbegin(), input.runningJobCounts.cend(), qsizetype{0});
    SchedulerStatus status;
    // Tested before the running count, so colour and text can tell different things: three active
    // jobs, no next run and one run in progress give Danger beside "1件のジョブを実行中".
    if (active > 0 && input.nextExecutionByJob.isEmpty()) {
        status.color = ThemeColor::Danger;
    } else if (running > 0) {
        status.color = ThemeColor::Info;
    } else {
        status.color = ThemeColor::Success;
    }
    status.description = schedulerDescription(active, running);
    return status;
}

// Just one figure is shown: with 2 running and 5 active the text speaks of the 2.
QString SidebarFigures::schedulerDescription(qsizetype active, qsizetype running)
{
    if (running > 0) {
        return QString::number(running) + u"件のジョブを実行中"_s;
    }
    if (active > 0) {
        return QString::number(active) + u"件のジョブを予約中"_s;
    }
    return u"ジョブは待機中"_s;
}

QDateTime SidebarFigures::sevenDayCutoff(const QDateTime& clockTick, const QTimeZone& zone)
{
    // The conversion comes first so that days are counted in the zone's own calendar. Across a
    // one-hour spring change the cutoff lies 167 hours back, not 168. An invalid zone ends in the
    // fallback.
    const QDateTime cutoff = clockTick.toTimeZone(zone).addDays(-7);
    return cutoff.isValid() ? cutoff : clockTick;
}

qsizetype SidebarFigures::totalRunsLast7d(const MainWindowModel::Input& input,
                                         const QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>>& runsByRoutine)
{
    return historyRunsLast7d(input) + routineRunsLast7d(runsByRoutine, input.clockTick, input.zone);
}

qsizetype SidebarFigures::historyRunsLast7d(const MainWindowModel::Input& input)
{
    // Runs are read in UTC: compared as instants, no side needs a conversion.
    const qint64 cutoff = sevenDayCutoff(input.clockTick, input.zone).toMSecsSinceEpoch();
    qsizetype total = 0;
    // Each job's runs are oldest first: the count is where the cutoff falls, not a walk over weeks of runs.
    for (const QList<RunSummary>& logs : input.logsByJob) {
        // The search relies on the runs being sorted by start; out of order, the count would be
        // wrong without any error. For runs 10, 8, 5 and 1 days old it stops at index 2, and 4 - 2
        // adds two. The strict comparison lets a run exactly at the cutoff count, and an empty
        // list adds zero.
        total += logs.cend() - std::partition_point(logs.cbegin(), logs.cend(), [&](const RunSummary& log) {
                     return log.startedAt.toMSecsSinceEpoch() < cutoff;
                 });
    }
    for (const CodexAutomation& automation : input.automations) {
        total += automation.runCount(7, input.clockTick, input.zone);
    }
    return total;
}

qsizetype SidebarFigures::routineRunsLast7d(const QHash<ClaudeRoutineID, QList<ClaudeRoutineRun>>& runsByRoutine,
                                            const QDateTime& clockTick, const QTimeZone& zone)
{
    const QDateTime cutoff = sevenDayCutoff(clockTick, zone);
    qsizetype total = 0;
    for (const QList<ClaudeRoutineRun>& runs : runsByRoutine) {
        // No order is relied on here, unlike for job runs, so each run is tested. The check for a
        // value must stay ahead of the dereference.
        total += std::count_if(runs.cbegin(), runs.cend(), [&](const ClaudeRoutineRun& run) {
            const std::optional<QDateTime> created = run.createdDate();
            return created && *created >= cutoff;
        });
    }
    return total;
}

QString SidebarFigures::footerText(qsizetype runs)
{
    return QString::number(runs) + u"回実行 · 7日間"_s;
}

} // namespace velmora

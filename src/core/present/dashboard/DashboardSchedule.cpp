#include "core/present/dashboard/DashboardSchedule.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

QList<DashboardSchedule::ScheduleEntry> DashboardSchedule::scheduleEntries(const DashboardData& data)
{
    QList<ScheduleEntry> entries;
    for (const CronJob& job : data.jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = data.nextExecutionByJob.constFind(job.id);
        if (next != data.nextExecutionByJob.cend()) {
            entries.append({u"job:"_s + job.id, *next});
        }
    }
    for (const CodexAutomation& automation : data.automations) {
        if (!automation.isActive()) {
            continue;
        }
        if (const auto next = automation.nextRun(data.now, data.timeZone)) {
            entries.append({u"automation:"_s + automation.id, *next});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ScheduleEntry& a, const ScheduleEntry& b) { return a.date < b.date; });
    return entries;
}

qsizetype DashboardSchedule::dueNext24hCount(const QList<ScheduleEntry>& entries, const QDateTime& now)
{
    const QDateTime end = now.addSecs(86400);
    return std::count_if(entries.cbegin(), entries.cend(),
                         [&](const ScheduleEntry& entry) { return now <= entry.date && entry.date < end; });
}

QList<NextUpEntry> DashboardSchedule::nextUpEntries(const DashboardData& data)
{
    QList<NextUpEntry> entries;
    for (const CronJob& job : data.jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = data.nextExecutionByJob.constFind(job.id);
        if (next != data.nextExecutionByJob.cend() && *next > data.now) {
            entries.append({u"job:"_s + job.id, job.name, *next, dotColor(job, data.logsByJob)});
        }
    }
    for (const CodexAutomation& automation : data.automations) {
        if (!automation.isActive()) {
            continue;
        }
        if (const auto next = automation.nextRun(data.now, data.timeZone); next && *next > data.now) {
            entries.append({u"automation:"_s + automation.id, automation.name, *next, {ThemeColor::Info}});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NextUpEntry& a, const NextUpEntry& b) { return a.date < b.date; });
    if (entries.size() > nextUpLimit) {
        entries.resize(nextUpLimit);
    }
    return entries;
}

DashboardSchedule::Target DashboardSchedule::nextUpTarget(const QString& rowID, const QList<CronJob>& jobs)
{
    const QString prefix = u"job:"_s;
    if (!rowID.startsWith(prefix)) {
        return rowID;
    }
    const QString id = rowID.mid(prefix.size());
    const auto job = std::find_if(jobs.cbegin(), jobs.cend(), [&](const CronJob& candidate) {
        return candidate.id == id;
    });
    if (job == jobs.cend()) {
        return std::monostate{};
    }
    return *job;
}

qsizetype DashboardSchedule::activeCount(const QList<CronJob>& jobs)
{
    return std::count_if(jobs.cbegin(), jobs.cend(), [](const CronJob& job) { return job.isActive; });
}

std::optional<DashboardSchedule::NextRun>
DashboardSchedule::nextRun(const QList<CronJob>& jobs, const QHash<QString, QDateTime>& nextExecutionByJob)
{
    std::optional<NextRun> earliest;
    for (const CronJob& job : jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = nextExecutionByJob.constFind(job.id);
        if (next == nextExecutionByJob.cend()) {
            continue;
        }
        if (!earliest || *next < earliest->date) {
            earliest = NextRun{&job, *next};
        }
    }
    return earliest;
}

const ExecutionLog* DashboardSchedule::newestSettledRun(const QList<ExecutionLog>& logs)
{
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        if (it->exitCode) {
            return &*it;
        }
    }
    return nullptr;
}

bool DashboardSchedule::isFailingJob(const CronJob& job, const QHash<QString, QList<ExecutionLog>>& logsByJob)
{
    const auto logs = logsByJob.constFind(job.id);
    if (logs == logsByJob.cend()) {
        return false;
    }
    const ExecutionLog* settled = newestSettledRun(*logs);
    return settled && *settled->exitCode != 0;
}

ThemeTint DashboardSchedule::dotColor(const CronJob& job, const QHash<QString, QList<ExecutionLog>>& logsByJob)
{
    if (!job.isActive) {
        return {ThemeColor::TextTertiary, 0.5};
    }
    const auto logs = logsByJob.constFind(job.id);
    const ExecutionLog* settled = logs == logsByJob.cend() ? nullptr : newestSettledRun(*logs);
    if (!settled) {
        return {ThemeColor::TextTertiary, 0.7};
    }
    return {*settled->exitCode == 0 ? ThemeColor::Success : ThemeColor::Danger, 1.0};
}

} // namespace velmora

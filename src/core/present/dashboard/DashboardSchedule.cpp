/*
 * Collects the known next runs of active jobs and automations into one list in date order, and
 * derives the schedule entries, the next-up strip and the next job run from it. Dates are compared
 * through integer keys kept with the items. Row ids carry a job or automation prefix, which the
 * row lookup takes apart again. Separate helpers judge a job by its newest run with an exit code,
 * for its dot colour and for whether it is failing.
 */
#include "core/present/dashboard/DashboardSchedule.h"

#include <algorithm>
#include <limits>

namespace velmora {

using namespace Qt::StringLiterals;

// Comparing local QDateTimes converts both to epoch time through the C library (which rereads the zone
// file) on every comparison; each date is converted once here and the rest compares integers.
qint64 DashboardSchedule::orderKey(const QDateTime& date)
{
    // An unreadable date gets the lowest key: it sorts first, and the next-up strip drops it
    // because it is never later than now.
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

DashboardSchedule::Upcoming DashboardSchedule::upcoming(const DashboardData& data)
{
    Upcoming upcoming;
    for (const CronJob& job : data.jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = data.nextExecutionByJob.constFind(job.id);
        if (next != data.nextExecutionByJob.cend()) {
            // Exactly one of the two pointers is set, and readers tell the kinds apart by testing
            // item.job. Both point into the data passed in, which has to outlive the result.
            upcoming.items.append({&job, nullptr, *next, orderKey(*next)});
        }
    }
    // The same instant in the rule's zone: the rules convert their start into it, which for a local time
    // means the C library again for every automation.
    const QDateTime after =
        data.now.isValid() && data.timeZone.isValid() ? data.now.toTimeZone(data.timeZone) : data.now;
    for (const CodexAutomation& automation : data.automations) {
        if (!automation.isActive()) {
            continue;
        }
        if (const auto next = automation.nextRun(after, data.timeZone)) {
            upcoming.items.append({nullptr, &automation, *next, orderKey(*next)});
        }
    }
    // Stability matters for equal keys: jobs were appended first, so at the same instant a job
    // stays ahead of an automation and jobs keep their list order.
    std::stable_sort(upcoming.items.begin(), upcoming.items.end(),
                     [](const Upcoming::Item& a, const Upcoming::Item& b) { return a.key < b.key; });
    return upcoming;
}

QList<DashboardSchedule::ScheduleEntry> DashboardSchedule::scheduleEntries(const DashboardData& data)
{
    return scheduleEntries(upcoming(data));
}

QList<DashboardSchedule::ScheduleEntry> DashboardSchedule::scheduleEntries(const Upcoming& upcoming)
{
    QList<ScheduleEntry> entries;
    entries.reserve(upcoming.items.size());
    for (const Upcoming::Item& item : upcoming.items) {
        entries.append({item.job ? u"job:"_s + item.job->id : u"automation:"_s + item.automation->id, item.date,
                        item.key});
    }
    return entries;
}

qsizetype DashboardSchedule::dueNext24hCount(const QList<ScheduleEntry>& entries, const QDateTime& now)
{
    const qint64 start = orderKey(now);
    // The range is half-open: a run due exactly now counts, one due exactly 24 hours later does
    // not. With an unreadable now both ends are the lowest key and the count is 0.
    const qint64 end = orderKey(now.addSecs(86400));
    return std::count_if(entries.cbegin(), entries.cend(),
                         [&](const ScheduleEntry& entry) { return start <= entry.key && entry.key < end; });
}

QList<NextUpEntry> DashboardSchedule::nextUpEntries(const DashboardData& data)
{
    return nextUpEntries(data, upcoming(data));
}

QList<NextUpEntry> DashboardSchedule::nextUpEntries(const DashboardData& data, const Upcoming& upcoming)
{
    // Filtering the stably sorted items keeps the order a stable sort of the filtered ones would give.
    const qint64 now = orderKey(data.now);
    QList<NextUpEntry> entries;
    for (const Upcoming::Item& item : upcoming.items) {
        if (entries.size() == nextUpLimit) {
            break;
        }
        // Strictly later than now, unlike the 24-hour count, which includes a run due at this
        // moment.
        if (item.key <= now) {
            continue;
        }
        if (item.job) {
            entries.append({u"job:"_s + item.job->id, item.job->name, item.date, dotColor(*item.job, data.logsByJob)});
        } else {
            entries.append({u"automation:"_s + item.automation->id, item.automation->name, item.date,
                            {ThemeColor::Info}});
        }
    }
    return entries;
}

DashboardSchedule::Target DashboardSchedule::nextUpTarget(const QString& rowID, const QList<CronJob>& jobs)
{
    // A row id of job:42 is looked up as job 42, while one without the prefix, such as
    // automation:7, is returned whole.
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
    qint64 earliestKey = 0;
    for (const CronJob& job : jobs) {
        if (!job.isActive) {
            continue;
        }
        const auto next = nextExecutionByJob.constFind(job.id);
        if (next == nextExecutionByJob.cend()) {
            continue;
        }
        const qint64 key = orderKey(*next);
        // The strict comparison keeps the earlier listed job on a tie, matching the result taken
        // from the sorted items.
        if (!earliest || key < earliestKey) {
            earliest = NextRun{&job, *next};
            earliestKey = key;
        }
    }
    return earliest;
}

std::optional<DashboardSchedule::NextRun> DashboardSchedule::nextRun(const Upcoming& upcoming)
{
    // The items are stably by date with jobs in list order before automations: the first job is the earliest.
    for (const Upcoming::Item& item : upcoming.items) {
        if (item.job) {
            return NextRun{item.job, item.date};
        }
    }
    return std::nullopt;
}

const RunSummary* DashboardSchedule::newestSettledRun(const QList<RunSummary>& logs)
{
    // Lists are oldest first, so the search runs from the back. Runs without an exit code are
    // passed over: with codes 1, 0 and none, the run with 0 is returned.
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        if (it->exitCode) {
            return &*it;
        }
    }
    return nullptr;
}

bool DashboardSchedule::isFailingJob(const CronJob& job, const RunHistory& logsByJob)
{
    const auto logs = logsByJob.constFind(job.id);
    if (logs == logsByJob.cend()) {
        return false;
    }
    const RunSummary* settled = newestSettledRun(*logs);
    return settled && *settled->exitCode != 0;
}

ThemeTint DashboardSchedule::dotColor(const CronJob& job, const RunHistory& logsByJob)
{
    // Tested before the history, so an inactive job does not show the colour of its last result.
    if (!job.isActive) {
        return {ThemeColor::TextTertiary, 0.5};
    }
    const auto logs = logsByJob.constFind(job.id);
    const RunSummary* settled = logs == logsByJob.cend() ? nullptr : newestSettledRun(*logs);
    // Covers a job without a list, with an empty one, and with only open runs.
    if (!settled) {
        return {ThemeColor::TextTertiary, 0.7};
    }
    return {*settled->exitCode == 0 ? ThemeColor::Success : ThemeColor::Danger, 1.0};
}

} // namespace velmora

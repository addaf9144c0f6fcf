#include "core/present/tray/MenuBarPopoverModel.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

qsizetype MenuBarPopoverModel::activeCount(const QList<CronJob>& jobs)
{
    return std::count_if(jobs.cbegin(), jobs.cend(), [](const CronJob& job) { return job.isActive; });
}

qsizetype MenuBarPopoverModel::failingCount(const QList<CronJob>& jobs, const QHash<QString, int>& runningJobCounts,
                                            const QHash<QString, ExecutionLog>& lastLogByJob)
{
    return std::count_if(jobs.cbegin(), jobs.cend(), [&](const CronJob& job) {
        if (!job.isActive || isRunning(runningJobCounts, job.id)) {
            return false;
        }
        const auto last = lastLogByJob.constFind(job.id);
        return last != lastLogByJob.cend() && last->exitCode.value_or(0) != 0;
    });
}

std::optional<MenuBarPopoverModel::NextRun>
MenuBarPopoverModel::nextRun(const QList<CronJob>& jobs, const QHash<QString, QDateTime>& nextExecutionByJob)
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
            earliest = NextRun{job.name, *next};
        }
    }
    return earliest;
}

QString MenuBarPopoverModel::formatTimeShort(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    if (date.isValid() && date.toTimeZone(zone).date() == now.toTimeZone(zone).date()) {
        return u"次回 "_s + VelmoraFormat::hourMinute(date, zone);
    }
    return VelmoraFormat::shortTime(date, now, zone);
}

QString MenuBarPopoverModel::nextTimeText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    return VelmoraFormat::shortTime(date, now, zone);
}

bool MenuBarPopoverModel::isRunning(const QHash<QString, int>& runningJobCounts, const QString& jobId)
{
    return runningJobCounts.value(jobId, 0) >= 1;
}

MenuBarPopoverModel::Dot MenuBarPopoverModel::dotColor(const CronJob& job, bool running,
                                                       const std::optional<ExecutionLog>& lastLog)
{
    if (!job.isActive) {
        return {ThemeColor::TextTertiary, 0.5};
    }
    if (running) {
        return {ThemeColor::Info, 1.0};
    }
    if (!lastLog || lastLog->exitCode.value_or(0) == 0) {
        return {ThemeColor::Success, 1.0};
    }
    return {ThemeColor::Danger, 1.0};
}

QString MenuBarPopoverModel::dotTooltip(const CronJob& job, bool running, const std::optional<ExecutionLog>& lastLog)
{
    if (!job.isActive) {
        return u"一時停止中"_s;
    }
    if (running) {
        return u"実行中"_s;
    }
    if (!lastLog) {
        return u"最近の実行はありません"_s;
    }
    if (lastLog->exitCode.value_or(0) == 0) {
        return u"前回の実行は成功"_s;
    }
    return u"前回の実行に失敗（終了コード "_s + QString::number(*lastLog->exitCode) + u"）"_s;
}

QDateTime MenuBarPopoverModel::recentRunsSince(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime since = now.toTimeZone(zone).addDays(-recentRunDays);
    return since.isValid() ? since : now;
}

QString MenuBarPopoverModel::failureBadgeText(qsizetype failing)
{
    return QString::number(failing) + u"件失敗"_s;
}

QString MenuBarPopoverModel::countsText(qsizetype active, qsizetype total)
{
    return QString::number(active) + u"/"_s + QString::number(total) + u" 有効"_s;
}

QString MenuBarPopoverModel::toggleAccessibleName(const CronJob& job)
{
    return job.name + u"を有効化"_s;
}

QString MenuBarPopoverModel::toggleAccessibleValue(bool isActive)
{
    return isActive ? u"オン"_s : u"オフ"_s;
}

QString MenuBarPopoverModel::toggleMenuText(bool isActive)
{
    return isActive ? u"一時停止"_s : u"再開"_s;
}

} // namespace velmora

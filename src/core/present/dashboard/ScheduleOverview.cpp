/*
 * Computes the numbers and texts of the schedule overview from the dashboard metrics and the
 * upcoming entries. figures gathers them in one pass per source: the pills count the runs of the
 * last 24 hours, while the summary shares and the matrix scale come from the buckets. The scale it
 * returns as maxValue is what barHeight expects, so bar heights are comparable across the whole
 * matrix.
 */
#include "core/present/dashboard/ScheduleOverview.h"

#include "core/present/dashboard/ScheduleMatrixGeometry.h"
#include "core/text/VelmoraFormat.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

ScheduleOverview::Figures ScheduleOverview::figures(const DashboardData& data, const DashboardMetrics& metrics,
                                                    const QList<DashboardSchedule::ScheduleEntry>& entries)
{
    Figures f;
    f.totalRuns = static_cast<int>(metrics.runs24h.size());
    for (const RunSummary* log : metrics.runs24h) {
        // A run without an exit code is still in progress: it counts in the total but in neither
        // outcome.
        if (log->exitCode) {
            ++(*log->exitCode == 0 ? f.successfulRuns : f.failedRuns);
        }
    }
    f.dueNext24h = DashboardSchedule::dueNext24hCount(entries, data.now);
    // Relies on the entries being sorted by date, as scheduleEntries returns them; the first may
    // already lie in the past.
    f.nextRunText = entries.isEmpty() ? u"—"_s : VelmoraFormat::shortTime(entries.first().date, data.clockNow, data.timeZone);

    int successSum = 0;
    int failedSum = 0;
    int largest = 0;
    for (const DashboardMetrics::RunBucket& bucket : metrics.runBuckets) {
        successSum += bucket.success;
        failedSum += bucket.failed;
        largest = std::max({largest, bucket.success, bucket.failed});
    }
    // At least 1, so without settled runs both shares read 0%. Each share is rounded on its own,
    // so they need not add up to 100: 1 success and 7 failures give 13% and 88%.
    const double denominator = std::max(successSum + failedSum, 1);
    f.summary = {{RunStatusColumn::Success, successSum, formatPercent(successSum / denominator)},
                 {RunStatusColumn::Failed, failedSum, formatPercent(failedSum / denominator)}};
    f.maxValue = std::max(largest, 1);
    f.axisLabels = axisLabels(metrics.runBuckets, data.timeZone);

    // Divides by all runs, running ones included, unlike the shares above: 8 successes, 1 failure
    // and 1 running run give 80% here but 89% there.
    const QString rate = f.totalRuns > 0 ? formatPercent(static_cast<double>(f.successfulRuns) / f.totalRuns) : u"—"_s;
    f.pills = {{u"実行回数"_s, QString::number(f.totalRuns)},
               {u"成功率"_s, rate},
               {u"失敗回数"_s, QString::number(f.failedRuns)},
               {u"24時間以内"_s, QString::number(f.dueNext24h)},
               {u"次回実行"_s, f.nextRunText}};
    return f;
}

QString ScheduleOverview::formatPercent(double fraction)
{
    return QString::number(static_cast<qint64>(std::round(fraction * 100.0))) + u"%"_s;
}

QStringList ScheduleOverview::axisLabels(const QList<DashboardMetrics::RunBucket>& buckets, const QTimeZone& zone)
{
    if (buckets.isEmpty()) {
        return {};
    }
    const QDateTime first = buckets.first().start;
    QStringList labels{VelmoraFormat::hourMinute(first, zone)};
    for (int hours : {6, 12, 18}) {
        // Steps by elapsed time, so a first start of 09:20 gives 15:20, 21:20 and 03:20 unless the
        // zone's offset changes in between. An invalid result repeats the first label, which keeps
        // the axis at five labels.
        const QDateTime later = first.addSecs(hours * 3600);
        labels.append(VelmoraFormat::hourMinute(later.isValid() ? later : first, zone));
    }
    labels.append(VelmoraFormat::hourMinute(buckets.last().start.addSecs(DashboardMetrics::bucketSeconds), zone));
    return labels;
}

double ScheduleOverview::barHeight(int value, int maxValue)
{
    if (value < 1) {
        return 0;
    }
    // The minimum keeps small counts visible: with a maximum of 10, a value of 2 would be 5.8 high
    // and is raised to 7, while 5 gives 14.5.
    return std::max(value * ScheduleMatrixGeometry::maxBarHeight / std::max(maxValue, 1),
                    ScheduleMatrixGeometry::minBarHeight);
}

QString ScheduleOverview::headerPillText(bool inspecting)
{
    return inspecting ? u"24時間 · 詳細を表示中"_s : u"24時間 · クリックで詳細"_s;
}

ThemeColor ScheduleOverview::headerPillColor(bool inspecting)
{
    return inspecting ? ThemeColor::Info : ThemeColor::TextSecondary;
}

QStringList ScheduleOverview::idleFooterLabels()
{
    return {u"24時間前"_s, u"18時間前"_s, u"12時間前"_s, u"6時間前"_s, u"現在"_s};
}

} // namespace velmora

/*
 * Presents per-job duration statistics that the history has already computed, and picks out slow
 * and long-running jobs. `jobStats` copies the figures into records and orders them; `card`
 * derives its two short lists from that order and takes the page-wide percentiles from the
 * metrics. The slow rule lives in the static `isSlow`, which sorting, filtering and the records
 * share.
 */
#include "core/present/dashboard/DashboardDurations.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

bool DashboardDurations::JobStats::isSlow() const
{
    // The qualified name is needed: a plain `isSlow` would find this member, which takes no
    // arguments.
    return DashboardDurations::isSlow(latestSeconds, avgSeconds);
}

double DashboardDurations::JobStats::latestRatio() const
{
    // The floor avoids a division by zero: an average of 0 s and a latest run of 12 s give 120.
    return latestSeconds / std::max(avgSeconds, 0.1);
}

QString DashboardDurations::JobStats::slowDetail() const
{
    return u"最新 "_s + VelmoraFormat::duration(latestSeconds) + u" · 平均 "_s + VelmoraFormat::duration(avgSeconds);
}

QString DashboardDurations::JobStats::ratioText() const
{
    return VelmoraFormat::printfFixed(latestRatio(), 1) + u"x"_s;
}

QString DashboardDurations::JobStats::slowTooltip() const
{
    return job.name + u" · 通常より"_s + VelmoraFormat::printfFixed(latestRatio(), 1) + u"倍"_s + u"低速"_s;
}

QString DashboardDurations::JobStats::longestTooltip() const
{
    return job.name + u" · p50 "_s + VelmoraFormat::duration(p50Seconds) + u" · p95 "_s +
           VelmoraFormat::duration(p95Seconds) + u" · max "_s + VelmoraFormat::duration(maxSeconds);
}

QList<DashboardDurations::JobStats> DashboardDurations::jobStats(const QList<CronJob>& jobs,
                                                                 const DashboardMetrics& metrics)
{
    QList<JobStats> stats;
    for (const CronJob& job : jobs) {
        const DashboardHistory::Job* runs = metrics.history->job(job.id);
        // Jobs without history or with too few samples get no record, so they are missing from the
        // pill's count too.
        if (!runs || runs->durations.count < DashboardHistory::minimumSamples) {
            continue;
        }
        const DashboardHistory::Durations& d = runs->durations;
        JobStats record;
        record.job = job;
        record.latestSeconds = d.latestSeconds;
        // `d.latest` is an index into the job's full run list, not into its samples.
        record.latestStartedAt = runs->runs.at(d.latest).startedAt;
        record.avgSeconds = d.averageSeconds;
        record.runCount = static_cast<int>(d.count);
        record.maxSeconds = d.maxSeconds;
        record.p95Seconds = d.p95Seconds;
        record.p50Seconds = d.p50Seconds;
        stats.append(record);
    }
    // Slow jobs form the first group, each group by falling p95. Stability keeps job order for
    // equal values.
    std::stable_sort(stats.begin(), stats.end(), [](const JobStats& a, const JobStats& b) {
        if (a.isSlow() != b.isSlow()) {
            return a.isSlow();
        }
        return a.p95Seconds > b.p95Seconds;
    });
    return stats;
}

DashboardDurations::Card DashboardDurations::card(const DashboardData& data, const DashboardMetrics& metrics)
{
    Card card;
    card.stats = jobStats(data.jobs, metrics);
    // The records are already sorted, so the rows kept are the slow jobs with the largest p95.
    for (const JobStats& record : std::as_const(card.stats)) {
        if (record.isSlow() && card.slowRows.size() < maxSlowRows) {
            card.slowRows.append(record);
        }
    }
    card.longestRows = card.stats;
    // Sorted again because `stats` puts slow jobs first: a slow job with p95 20 s precedes a
    // normal one with 90 s there, but follows it here.
    std::stable_sort(card.longestRows.begin(), card.longestRows.end(),
                     [](const JobStats& a, const JobStats& b) { return a.p95Seconds > b.p95Seconds; });
    if (card.longestRows.size() > maxLongestRows) {
        card.longestRows.resize(maxLongestRows);
    }
    // Must follow the sort, since it reads the first row as the largest. An empty list gives 1.
    card.maxP95 = card.longestRows.isEmpty() ? 1.0 : std::max(card.longestRows.first().p95Seconds, 1.0);
    card.pillText = u"計測 "_s + QString::number(card.stats.size()) + u"件"_s;
    card.p50Text = VelmoraFormat::duration(metrics.durationP50);
    card.p95Text = VelmoraFormat::duration(metrics.durationP95);
    card.slowCountText = QString::number(card.slowRows.size());
    return card;
}

bool DashboardDurations::isSlow(double latestSeconds, double avgSeconds)
{
    // Both comparisons are strict. An average of 4 s needs more than 14 s, one of 20 s more than
    // 50 s.
    return latestSeconds > 5.0 && latestSeconds > std::max(avgSeconds * 2.5, avgSeconds + 10.0);
}

double DashboardDurations::barFraction(double p95Seconds, double maxP95)
{
    // With a maximum of 90 s, 45 s fills half the bar. The divisor is at least 1, so a lone 0.3 s
    // job fills only 0.3 of it.
    return std::clamp(p95Seconds / std::max(maxP95, 1.0), 0.0, 1.0);
}

} // namespace velmora

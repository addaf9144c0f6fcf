#include "core/present/dashboard/DashboardMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

namespace {

// An unset or unreadable start keeps a run out of every time window; it is still a loaded run.
constexpr qint64 kNoStart = std::numeric_limits<qint64>::min();

// The wall-clock time in `zone` taken at `reference`'s offset when that reading exists there, so an
// hour that repeats at a daylight-saving change resolves to the pass `reference` is in.
QDateTime wallTime(const QDate& day, const QTime& time, const QDateTime& reference, const QTimeZone& zone)
{
    const QDateTime sameOffset(day, time, Qt::OffsetFromUTC, reference.offsetFromUtc());
    const QDateTime inZone = sameOffset.toTimeZone(zone);
    if (inZone.isValid() && inZone.date() == day && inZone.time() == time) {
        return inZone;
    }
    return QDateTime(day, time, zone);
}

} // namespace

int DashboardMetrics::RunBucket::count(RunStatusColumn status) const
{
    switch (status) {
    case RunStatusColumn::Success:
        return success;
    case RunStatusColumn::Running:
        return running;
    case RunStatusColumn::Failed:
        return failed;
    }
    return 0;
}

DashboardMetrics DashboardMetrics::compute(const QList<CronJob>& jobs,
                                           const RunHistory& logsByJob, const QDateTime& now,
                                           const QTimeZone& zone)
{
    DashboardMetrics m;
    m.timeZone = zone;
    m.jobsByID.reserve(jobs.size());
    for (const CronJob& job : jobs) {
        if (!m.jobsByID.contains(job.id)) {
            m.jobsByID.insert(job.id, &job);
        }
    }

    // Sorted by id, so failures with equal start times keep one order from evaluation to evaluation.
    using ListIt = RunHistory::const_iterator;
    QList<ListIt> lists;
    lists.reserve(logsByJob.size());
    qsizetype total = 0;
    for (auto it = logsByJob.cbegin(); it != logsByJob.cend(); ++it) {
        lists.append(it);
        total += it->size();
    }
    std::sort(lists.begin(), lists.end(), [](const ListIt& a, const ListIt& b) { return a.key() < b.key(); });
    m.allLogs.reserve(total);
    m.facts.reserve(total);
    m.rangeByJob.reserve(lists.size());

    const QDateTime boundary = now.addSecs(-daySeconds);
    const qint64 boundaryMs = (boundary.isValid() ? boundary : now).toMSecsSinceEpoch();
    const QDateTime windowEnd = ceilToTwentyMinute(now, zone);
    const QDateTime windowStart = windowEnd.addSecs(-daySeconds);
    const qint64 windowStartMs = windowStart.toMSecsSinceEpoch();
    const qint64 windowEndMs = windowEnd.toMSecsSinceEpoch();
    const bool hasWindow = windowStart.isValid() && windowEnd.isValid();

    m.runBuckets.reserve(bucketCount);
    for (int k = 0; k < bucketCount; ++k) {
        const QDateTime start = windowStart.addSecs(k * bucketSeconds);
        m.runBuckets.append(RunBucket{k, start.isValid() ? start : windowStart, 0, 0, 0});
    }

    QList<std::pair<qint64, const RunSummary*>> failures;
    QList<double> durations;
    durations.reserve(total);
    for (const ListIt& list : std::as_const(lists)) {
        const qsizetype begin = m.allLogs.size();
        for (const RunSummary& log : *list) {
            m.allLogs.append(&log);
            const RunFacts facts = factsOf(log);
            m.facts.append(facts);
            const qint64 started = facts.hasStart ? facts.startMs : kNoStart;
            if (started != kNoStart && started >= boundaryMs) {
                m.runs24h.append(&log);
            }
            if (facts.hasExitCode && facts.exitCode != 0) {
                failures.append({started, &log});
            }
            if (facts.hasFinish()) {
                durations.append(facts.seconds());
            }
            if (hasWindow && started != kNoStart && started >= windowStartMs && started < windowEndMs) {
                const qint64 minutes = (started - windowStartMs) / 60000;
                RunBucket& bucket = m.runBuckets[std::min<qint64>(minutes / 20, bucketCount - 1)];
                switch (runStatus(log)) {
                case RunStatusColumn::Success:
                    ++bucket.success;
                    break;
                case RunStatusColumn::Running:
                    ++bucket.running;
                    break;
                case RunStatusColumn::Failed:
                    ++bucket.failed;
                    break;
                }
            }
        }
        m.rangeByJob.insert(list.key(), Range{begin, m.allLogs.size()});
    }

    std::stable_sort(failures.begin(), failures.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    m.recentFailures.reserve(failures.size());
    for (const auto& failure : std::as_const(failures)) {
        m.recentFailures.append(failure.second);
    }

    m.durationP50 = percentileUnsorted(durations, 0.5);
    m.durationP95 = percentileUnsorted(durations, 0.95);
    return m;
}

QDateTime DashboardMetrics::ceilToTwentyMinute(const QDateTime& date, const QTimeZone& zone)
{
    if (!date.isValid()) {
        return date;
    }
    const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date;
    const QDate day = local.date();
    const int hour = local.time().hour();
    const int minute = local.time().minute();
    const int raised = (minute / 20 + (minute % 20 != 0 ? 1 : 0)) * 20;
    if (raised < 60) {
        const QDateTime mark = wallTime(day, QTime(hour, raised), local, zone);
        return mark.isValid() ? mark : date;
    }
    QDateTime hourStart = wallTime(day, QTime(hour, 0), local, zone);
    if (!hourStart.isValid()) {
        hourStart = date;
    }
    const QDateTime next = hourStart.addSecs(3600);
    return next.isValid() ? next : hourStart;
}

double DashboardMetrics::percentile(const QList<double>& sorted, double p)
{
    const qsizetype n = sorted.size();
    if (n == 0) {
        return 0;
    }
    if (n == 1) {
        return sorted.first();
    }
    const double clamped = std::isnan(p) ? 1.0 : std::clamp(p, 0.0, 1.0);
    const double rank = static_cast<double>(n - 1) * clamped;
    const auto lower = static_cast<qsizetype>(std::floor(rank));
    const auto upper = static_cast<qsizetype>(std::ceil(rank));
    if (lower == upper) {
        return sorted.at(lower);
    }
    return sorted.at(lower) + (sorted.at(upper) - sorted.at(lower)) * (rank - static_cast<double>(lower));
}

double DashboardMetrics::percentileUnsorted(QList<double>& values, double p)
{
    const qsizetype n = values.size();
    if (n <= 1) {
        return percentile(values, p);
    }
    const double clamped = std::isnan(p) ? 1.0 : std::clamp(p, 0.0, 1.0);
    const double rank = static_cast<double>(n - 1) * clamped;
    const auto lower = static_cast<qsizetype>(std::floor(rank));
    const auto upper = static_cast<qsizetype>(std::ceil(rank));
    // Selection instead of a full sort: the value at `lower`, and the smallest above it for `upper`.
    std::nth_element(values.begin(), values.begin() + lower, values.end());
    const double low = values.at(lower);
    if (lower == upper) {
        return low;
    }
    const double high = *std::min_element(values.begin() + lower + 1, values.end());
    return low + (high - low) * (rank - static_cast<double>(lower));
}

DashboardMetrics::RunFacts DashboardMetrics::factsOf(const RunSummary& log)
{
    RunFacts facts;
    facts.hasStart = log.startedAt.isValid();
    if (facts.hasStart) {
        facts.startMs = log.startedAt.toMSecsSinceEpoch();
    }
    if (log.exitCode) {
        facts.hasExitCode = true;
        facts.exitCode = *log.exitCode;
    }
    if (log.finishedAt) {
        if (facts.hasStart && log.finishedAt->isValid()) {
            facts.durationMs = std::max<qint64>(0, log.finishedAt->toMSecsSinceEpoch() - facts.startMs);
        } else {
            facts.durationMs = 0;
        }
    }
    return facts;
}

std::optional<double> DashboardMetrics::durationSeconds(const RunSummary& log)
{
    if (!log.finishedAt) {
        return std::nullopt;
    }
    if (!log.finishedAt->isValid() || !log.startedAt.isValid()) {
        return 0.0;
    }
    const qint64 ms = log.startedAt.msecsTo(*log.finishedAt);
    return ms > 0 ? static_cast<double>(ms) / 1000.0 : 0.0;
}

} // namespace velmora

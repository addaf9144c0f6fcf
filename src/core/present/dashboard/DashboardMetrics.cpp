/*
 * Works out the dashboard figures from the run history and a given moment: it takes over what the
 * history already holds, then walks the recent runs once to fill the 24-hour list and the
 * twenty-minute buckets. The two have different bounds, since the list starts 24 hours before the
 * moment while the buckets end on a rounded wall-clock mark. The metrics keep the history alive
 * for their run pointers, but the job pointers stay tied to the caller's list.
 */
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
    // If the zone has another offset at this instant, the conversion shifts the reading, say 02:20
    // to 03:20, and the comparison below rejects it.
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

DashboardMetrics DashboardMetrics::compute(const QList<CronJob>& jobs, const RunHistory& logsByJob,
                                           const QDateTime& now, const QTimeZone& zone)
{
    return computeOver(jobs, DashboardHistory::update(nullptr, logsByJob), now, zone);
}

DashboardMetrics DashboardMetrics::computeOver(const QList<CronJob>& jobs, std::shared_ptr<const DashboardHistory> history,
                                           const QDateTime& now, const QTimeZone& zone)
{
    DashboardMetrics m;
    m.timeZone = zone;
    m.jobsByID.reserve(jobs.size());
    for (const CronJob& job : jobs) {
        if (!m.jobsByID.contains(job.id)) {
            m.jobsByID.insert(job.id, &job);
        }
    }
    // A null history becomes an empty one, so the reference taken next and later readers can
    // dereference it.
    m.history = history ? std::move(history) : DashboardHistory::update(nullptr, {});
    const DashboardHistory& h = *m.history;
    m.runCount = h.runCount();
    m.recentFailures = h.failures();
    m.durationP50 = h.durationP50();
    m.durationP95 = h.durationP95();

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
        // A start that cannot be computed falls back to the window start, so the list still gets
        // its 72 entries and the index below stays in range.
        m.runBuckets.append(RunBucket{k, start.isValid() ? start : windowStart, 0, 0, 0});
    }

    // Only runs from the earlier of the two starts on can count; in a list in start order they are its tail.
    const qint64 earliestMs = hasWindow ? std::min(boundaryMs, windowStartMs) : boundaryMs;
    for (const QString& id : h.jobIds()) {
        const DashboardHistory::Job& job = *h.job(id);
        // Halving relies on ascending starts; a list with an unreadable or out-of-order start is
        // read from the beginning and the checks below sort out its runs.
        const qsizetype first = job.ordered ? job.firstStartedFrom(earliestMs) : 0;
        for (qsizetype i = first; i < job.runs.size(); ++i) {
            const RunSummary& log = job.runs.at(i);
            const qint64 started = DashboardHistory::startMs(log);
            if (started == kNoStart) {
                continue;
            }
            if (started >= boundaryMs) {
                m.runs24h.append(&log);
            }
            // The end is exclusive and can lie up to a minute before now, because its seconds are
            // dropped; a run started in between is in runs24h but in no bucket.
            if (hasWindow && started >= windowStartMs && started < windowEndMs) {
                // Whole minutes since the window start pick the bucket: 45 min 30 s gives 45, and
                // 45 / 20 is bucket 2, which covers minutes 40 to 59. The window's last minute,
                // 1439, gives 71, the last index.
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
    }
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
    // Rounds up to a multiple of 20: minute 20 stays 20, 21 gives 40 and 41 gives 60.
    const int raised = (minute / 20 + (minute % 20 != 0 ? 1 : 0)) * 20;
    if (raised < 60) {
        const QDateTime mark = wallTime(day, QTime(hour, raised), local, zone);
        return mark.isValid() ? mark : date;
    }
    // Minute 60 is no valid QTime, so the mark is reached by adding an hour to the hour's start,
    // which also carries over midnight: 23:41 becomes 00:00 of the next day.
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
    // NaN is caught before clamping, as std::clamp would pass it through and the cast to an index
    // would be undefined.
    const double clamped = std::isnan(p) ? 1.0 : std::clamp(p, 0.0, 1.0);
    // The rank is a fractional index: for 10, 20, 30, 40 and p 0.5 it is 1.5, giving 20 + (30 −
    // 20) × 0.5 = 25.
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
    // Besides saving the search, this return keeps the one below from an empty range: at p 1 the
    // lower index is the last and nothing follows it.
    if (lower == upper) {
        return low;
    }
    const double high = *std::min_element(values.begin() + lower + 1, values.end());
    return low + (high - low) * (rank - static_cast<double>(lower));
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

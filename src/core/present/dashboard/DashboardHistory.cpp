/*
 * Keeps per-job run statistics, a sorted pool of durations and a newest-first failure list, and
 * renews them incrementally. `update` starts from the previous state, recomputes with `jobOf` only
 * the jobs whose lists changed, and merges their old and new durations into the pool. `finish`
 * comes last, because it reads the jobs, ids and durations set before it. The result is a new
 * object, so holders of the previous one see no change.
 */
#include "core/present/dashboard/DashboardHistory.h"

#include "core/present/dashboard/DashboardMetrics.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

namespace velmora {

namespace {

// Marks a run without a valid start. As the smallest value it sorts before any real time, so such
// failures end up last in the newest-first list.
constexpr qint64 kHistoryNoStart = std::numeric_limits<qint64>::min();

// Both sides of a job's list: the history hands the same list again until it changes it, and a list this
// state holds cannot change in place, so the same data and length mean the same runs.
bool sameRuns(const QList<RunSummary>& held, const QList<RunSummary>& given)
{
    return held.size() == given.size() && held.constData() == given.constData();
}

// Needs only a finish time, whereas the samples in `jobOf` also need an exit code. The pool can
// therefore hold more runs than the jobs' sample counts add up to.
void appendDurations(const QList<RunSummary>& runs, QList<qint64>& out)
{
    for (const RunSummary& run : runs) {
        const qint64 ms = DashboardHistory::durationMs(run);
        if (ms >= 0) {
            out.append(ms);
        }
    }
}

// `sorted` less `removed` plus `added`, in one pass; the first two ascending, `removed` drawn from `sorted`.
QList<qint64> mergedDurations(const QList<qint64>& sorted, QList<qint64> removed, QList<qint64> added)
{
    std::sort(removed.begin(), removed.end());
    std::sort(added.begin(), added.end());
    // A run that kept its duration is in both; it need not move.
    QList<qint64> gone;
    QList<qint64> come;
    // Set differences respect duplicates: removing 5, 5 and adding 5 leaves one 5 to drop. Both
    // inputs must be sorted first.
    std::set_difference(removed.cbegin(), removed.cend(), added.cbegin(), added.cend(), std::back_inserter(gone));
    std::set_difference(added.cbegin(), added.cend(), removed.cbegin(), removed.cend(), std::back_inserter(come));
    if (gone.isEmpty() && come.isEmpty()) {
        return sorted;
    }
    // The held values between two changes move as one block.
    QList<qint64> result(sorted.size() - gone.size() + come.size());
    qint64* out = result.data();
    auto held = sorted.cbegin();
    auto drop = gone.cbegin();
    auto take = come.cbegin();
    while (drop != gone.cend() || take != come.cend()) {
        // The smaller change goes first, so `held` only moves forward. For 1, 3, 5 with 3 dropped
        // and 4 added: copy 1, skip 3, write 4, then copy 5 after the loop.
        if (drop != gone.cend() && (take == come.cend() || *drop <= *take)) {
            const qint64 value = *drop++;
            const auto at = std::lower_bound(held, sorted.cend(), value);
            out = std::copy(held, at, out);
            held = at;
            // Skips one occurrence only, so other runs with the same duration stay in the pool.
            if (held != sorted.cend() && *held == value) {
                ++held;
            }
        } else {
            const auto at = std::upper_bound(held, sorted.cend(), *take);
            out = std::copy(held, at, out);
            held = at;
            *out++ = *take++;
        }
    }
    out = std::copy(held, sorted.cend(), out);
    // A value to drop that was not held leaves room unused.
    result.resize(out - result.constData());
    return result;
}

double sortedPercentileSeconds(const QList<qint64>& sorted, double p)
{
    const qsizetype n = sorted.size();
    if (n == 0) {
        return 0;
    }
    const auto seconds = [&sorted](qsizetype i) { return static_cast<double>(sorted.at(i)) / 1000.0; };
    if (n == 1) {
        return seconds(0);
    }
    // Interpolates between the neighbouring ranks. Four values of 1, 2, 4 and 8 s at p = 0.5 give
    // rank 1.5, so 2 + (4 - 2) × 0.5 = 3 s.
    const double rank = static_cast<double>(n - 1) * p;
    const auto lower = static_cast<qsizetype>(std::floor(rank));
    const auto upper = static_cast<qsizetype>(std::ceil(rank));
    if (lower == upper) {
        return seconds(lower);
    }
    return seconds(lower) + (seconds(upper) - seconds(lower)) * (rank - static_cast<double>(lower));
}

} // namespace

qint64 DashboardHistory::startMs(const RunSummary& run)
{
    return run.startedAt.isValid() ? run.startedAt.toMSecsSinceEpoch() : kHistoryNoStart;
}

// -1 means not finished and must be filtered out by callers. An invalid timestamp or a finish
// before the start counts as zero.
qint64 DashboardHistory::durationMs(const RunSummary& run)
{
    if (!run.finishedAt) {
        return -1;
    }
    if (!run.startedAt.isValid() || !run.finishedAt->isValid()) {
        return 0;
    }
    return std::max<qint64>(0, run.finishedAt->toMSecsSinceEpoch() - run.startedAt.toMSecsSinceEpoch());
}

// A binary search, so the result is meaningful only while the runs are ordered by start.
qsizetype DashboardHistory::Job::firstStartedFrom(qint64 ms) const
{
    const auto first = std::partition_point(runs.cbegin(), runs.cend(),
                                            [ms](const RunSummary& run) { return startMs(run) < ms; });
    return first - runs.cbegin();
}

DashboardHistory::WindowCount DashboardHistory::Job::countFrom(qint64 ms) const
{
    WindowCount count;
    // `failures` holds ascending run indices, so a second search counts those in the window: with
    // failures at 1 and 4 and `first` = 3, one remains.
    if (ordered) {
        const qsizetype first = firstStartedFrom(ms);
        count.runs = static_cast<int>(runs.size() - first);
        count.fails = static_cast<int>(failures.cend() - std::lower_bound(failures.cbegin(), failures.cend(), first));
        return count;
    }
    for (const RunSummary& run : runs) {
        const qint64 start = startMs(run);
        // An ordered job has no runs without a start; here they have to be skipped explicitly.
        if (start == kHistoryNoStart || start < ms) {
            continue;
        }
        ++count.runs;
        if (run.exitCode && *run.exitCode != 0) {
            ++count.fails;
        }
    }
    return count;
}

// Gathers everything in one pass over the runs, oldest first. Statistics are filled in only from
// `minimumSamples` on; below that `durations` is left untouched, and readers check its count.
DashboardHistory::Job DashboardHistory::jobOf(const QList<RunSummary>& runs)
{
    Job job;
    job.runs = runs;
    QList<double> samples;
    QList<qsizetype> sampleIndices;
    qint64 previous = kHistoryNoStart;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const RunSummary& run = runs.at(i);
        const qint64 start = startMs(run);
        // Equal starts still count as ordered. One missing or earlier start is enough to send
        // `countFrom` to the full scan.
        if (start == kHistoryNoStart || start < previous) {
            job.ordered = false;
        } else {
            previous = start;
        }
        if (!run.exitCode) {
            job.lastOpen = i;
            continue;
        }
        job.lastSettled = i;
        if (*run.exitCode != 0) {
            job.failures.append(i);
        }
        if (run.finishedAt) {
            samples.append(static_cast<double>(durationMs(run)) / 1000.0);
            sampleIndices.append(i);
        }
    }
    job.sampleCount = samples.size();
    job.recent = sampleIndices.mid(std::max<qsizetype>(0, sampleIndices.size() - recentSamples));
    if (samples.size() >= minimumSamples) {
        Durations& d = job.durations;
        d.count = samples.size();
        d.latest = sampleIndices.last();
        d.latestSeconds = samples.last();
        // The newest sample is excluded from its own average. With `averagedSamples` at 8, twelve
        // samples give `first` = 3 and average indices 3 to 10.
        const qsizetype first = std::max<qsizetype>(0, samples.size() - 1 - averagedSamples);
        const double sum = std::accumulate(samples.cbegin() + first, samples.cend() - 1, 0.0);
        d.averageSeconds = sum / static_cast<double>(samples.size() - 1 - first);
        d.maxSeconds = *std::max_element(samples.cbegin(), samples.cend());
        d.p95Seconds = DashboardMetrics::percentileUnsorted(samples, 0.95);
        d.p50Seconds = DashboardMetrics::percentileUnsorted(samples, 0.5);
    }
    return job;
}

// `previous` may be null on the first call; everything is then read afresh. `removed` collects
// exactly the durations that the changed or vanished jobs had put into the old pool, as the merge
// requires.
std::shared_ptr<const DashboardHistory> DashboardHistory::update(
    const std::shared_ptr<const DashboardHistory>& previous, const RunHistory& history)
{
    auto next = std::make_shared<DashboardHistory>();
    QList<qint64> removed;
    QList<qint64> added;
    bool idsChanged = !previous;
    if (previous) {
        next->m_jobs = previous->m_jobs;
        // Iterates over the previous map while removing from the new one, so the iterator stays
        // valid.
        for (auto it = previous->m_jobs.cbegin(); it != previous->m_jobs.cend(); ++it) {
            if (!history.contains(it.key())) {
                appendDurations(it->runs, removed);
                next->m_jobs.remove(it.key());
                idsChanged = true;
            }
        }
    }
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        const auto held = previous ? previous->m_jobs.constFind(it.key()) : QHash<QString, Job>::const_iterator();
        // The null test comes first, so the default iterator is never compared.
        const bool known = previous && held != previous->m_jobs.cend();
        if (known && sameRuns(held->runs, *it)) {
            continue;
        }
        if (known) {
            appendDurations(held->runs, removed);
        } else {
            idsChanged = true;
        }
        appendDurations(*it, added);
        next->m_jobs.insert(it.key(), jobOf(*it));
        ++next->m_jobsRead;
    }

    if (idsChanged) {
        // Hash keys come in no dependable order; sorting makes the order of equal failures
        // repeatable.
        next->m_ids = next->m_jobs.keys();
        std::sort(next->m_ids.begin(), next->m_ids.end());
    } else {
        next->m_ids = previous->m_ids;
    }
    const bool changed = idsChanged || next->m_jobsRead > 0;
    next->m_durations = previous ? mergedDurations(previous->m_durations, std::move(removed), std::move(added))
                                 : mergedDurations({}, {}, std::move(added));
    // The old pointers can be reused: with no job changed, the copied map shares the run lists
    // they point into and keeps them alive.
    if (!changed) {
        next->m_failures = previous->m_failures;
    }
    next->finish(changed);
    return next;
}

// The failure pointers refer to runs inside `m_jobs`, so no job may be replaced after this. With
// `failuresChanged` false, the list has to be in place already.
void DashboardHistory::finish(bool failuresChanged)
{
    m_runCount = 0;
    qsizetype failureCount = 0;
    for (const Job& job : std::as_const(m_jobs)) {
        m_runCount += job.runs.size();
        failureCount += job.failures.size();
    }
    if (failuresChanged) {
        // Job id order first, so failures that started together keep one order from evaluation to evaluation.
        QList<std::pair<qint64, const RunSummary*>> all;
        all.reserve(failureCount);
        for (const QString& id : std::as_const(m_ids)) {
            const Job& job = *m_jobs.constFind(id);
            for (const qsizetype i : job.failures) {
                const RunSummary& run = job.runs.at(i);
                all.append({startMs(run), &run});
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        m_failures.clear();
        m_failures.reserve(all.size());
        for (const auto& failure : std::as_const(all)) {
            m_failures.append(failure.second);
        }
    }
    // Read on each update, after the merge, because the percentiles need the sorted pool.
    m_p50 = sortedPercentileSeconds(m_durations, 0.5);
    m_p95 = sortedPercentileSeconds(m_durations, 0.95);
}

// Null for an unknown id. The pointer leads into this object, so the caller must keep the history
// alive while using it.
const DashboardHistory::Job* DashboardHistory::job(const QString& id) const
{
    const auto it = m_jobs.constFind(id);
    return it == m_jobs.cend() ? nullptr : &*it;
}

} // namespace velmora

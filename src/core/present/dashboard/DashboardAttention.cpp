/*
 * Turns the per-job run history into a ranked list of problems and running jobs, plus a short list
 * of recent failures. `entries` walks the jobs in list order and lets two helpers append at most
 * three rows per job; it then sorts by priority and cuts the list. `card` builds on that result
 * and adds the failure rows and the pill. Ages are measured against `data.now`, so one evaluation
 * uses a single clock value.
 */
#include "core/present/dashboard/DashboardAttention.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// The newest sample is not part of its own baseline, so four samples leave three to average.
constexpr qsizetype kMinimumSlowSamples = 4;
constexpr qsizetype kBaselineSamples = 7;
// The baseline loop reads up to seven places before the end of `recent`, which therefore has to
// hold at least eight samples.
static_assert(DashboardHistory::recentSamples > kBaselineSamples);

// Looks only at the job's last run without an exit code, even if a later run has already settled.
// Exactly 3600 s still counts as running; anything longer is stalled and moves from priority 2 to
// 0.
void appendOpenRun(QList<DashboardAttention::Entry>& out, const CronJob& job, const DashboardHistory::Job& runs,
                   const QDateTime& now)
{
    if (runs.lastOpen < 0) {
        return;
    }
    const RunSummary& log = runs.runs.at(runs.lastOpen);
    // A start later than `now` gives zero instead of a negative duration.
    const double elapsed = std::max<double>(0.0, static_cast<double>(log.startedAt.msecsTo(now)) / 1000.0);
    const bool stalled = elapsed > static_cast<double>(DashboardAttention::stalledAfterSeconds);
    out.append({u"running:"_s + log.id.toString(), job, stalled ? u"停止している可能性"_s : u"実行中"_s,
                job.name + u" · "_s + VelmoraFormat::relativePast(log.startedAt, now) + u"に開始"_s,
                VelmoraFormat::duration(elapsed), stalled ? u"timer"_s : u"play.fill"_s,
                {stalled ? ThemeColor::Warn : ThemeColor::Info}, stalled ? 0 : 2, log.startedAt});
}

// `index` refers to `runs.runs`, not to `recent`, and must be a finished run, since `durationMs`
// gives -1 without a finish time.
double attentionSampleSeconds(const DashboardHistory::Job& runs, qsizetype index)
{
    return static_cast<double>(DashboardHistory::durationMs(runs.runs.at(index))) / 1000.0;
}

// The two checks are independent: one run can produce both a failure row and a slow row.
void appendFailedAndSlow(QList<DashboardAttention::Entry>& out, const CronJob& job, const DashboardHistory::Job& runs,
                         const QDateTime& now)
{
    // `lastSettled` is set only for a run that has an exit code, so the optional can be
    // dereferenced here.
    if (runs.lastSettled >= 0 && *runs.runs.at(runs.lastSettled).exitCode != 0) {
        const RunSummary& log = runs.runs.at(runs.lastSettled);
        out.append({u"failure:"_s + log.id.toString(), job, u"前回の実行に失敗"_s,
                    job.name + u" · 終了コード "_s + QString::number(*log.exitCode) + u" · "_s +
                        VelmoraFormat::relativePast(log.startedAt, now),
                    DashboardAttention::durationText(log), u"exclamationmark.triangle.fill"_s, {ThemeColor::Danger}, 0,
                    log.startedAt});
    }

    // The latest sample against the mean of at most kBaselineSamples before it.
    if (runs.sampleCount < kMinimumSlowSamples) {
        return;
    }
    const QList<qsizetype>& recent = runs.recent;
    const qsizetype latestIndex = recent.last();
    const double latest = attentionSampleSeconds(runs, latestIndex);
    // Twenty samples give 7 here, four give 3; the divisor below is thus at least 3.
    const qsizetype previous = std::min(runs.sampleCount - 1, kBaselineSamples);
    double sum = 0;
    for (qsizetype k = 1; k <= previous; ++k) {
        sum += attentionSampleSeconds(runs, recent.at(recent.size() - 1 - k));
    }
    const double baseline = sum / static_cast<double>(previous);
    // The larger margin wins: a 4 s baseline needs more than 14 s (4 + 10), a 20 s baseline more
    // than 50 s (20 × 2.5).
    const double threshold = std::max(baseline * 2.5, baseline + 10.0);
    if (!(latest > threshold)) {
        return;
    }
    // The floor keeps a baseline of zero from dividing by zero: a latest run of 12 s then reads as
    // 120.0 times.
    const double ratio = latest / std::max(baseline, 0.1);
    const RunSummary& log = runs.runs.at(latestIndex);
    out.append({u"slow:"_s + log.id.toString(), job, u"通常より低速"_s,
                job.name + u" · 通常の"_s + VelmoraFormat::printfFixed(ratio, 1) + u"倍"_s,
                VelmoraFormat::duration(latest), u"speedometer"_s, {ThemeColor::Warn}, 1, log.startedAt});
}

} // namespace

QString DashboardAttention::Entry::tooltip() const
{
    return title + u" · "_s + detail;
}

QList<DashboardAttention::Entry> DashboardAttention::entries(const DashboardData& data,
                                                             const DashboardMetrics& metrics)
{
    QList<Entry> all;
    for (const CronJob& job : data.jobs) {
        const DashboardHistory::Job* runs = metrics.history->job(job.id);
        if (!runs || runs->runs.isEmpty()) {
            continue;
        }
        appendOpenRun(all, job, *runs, data.now);
        appendFailedAndSlow(all, job, *runs, data.now);
    }
    // Stable, so entries with equal priority and start keep job order. Sorting has to come before
    // the cut, which drops the least urgent rows.
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        if (a.priority != b.priority) {
            return a.priority < b.priority;
        }
        return a.startedAt > b.startedAt;
    });
    if (all.size() > maxEntries) {
        all.resize(maxEntries);
    }
    return all;
}

DashboardAttention::Card DashboardAttention::card(const DashboardData& data, const DashboardMetrics& metrics)
{
    Card card;
    card.entries = entries(data, metrics);
    card.failureCount = metrics.recentFailures.size();
    // Rows are taken from the front of `recentFailures`, so its order decides which failures are
    // shown.
    const qsizetype shown = std::min(card.failureCount, maxRecentRows);
    for (qsizetype i = 0; i < shown; ++i) {
        const RunSummary* log = metrics.recentFailures.at(i);
        card.recentRows.append(recentRow(*log, metrics.job(log->jobId), data.now));
    }
    // Both conditions are needed: a failure followed by a successful run leaves no entry but still
    // counts in `failureCount`.
    card.allClear = card.entries.isEmpty() && card.failureCount == 0;
    if (card.allClear) {
        card.pillText = u"問題なし"_s;
        card.pillColor = {ThemeColor::Success};
    } else {
        card.pillText = QString::number(card.entries.size()) + u"件のジョブ"_s;
        card.pillColor = {ThemeColor::TextSecondary};
    }
    return card;
}

// A null `job` leaves `row.job` empty and shows a placeholder name. A run without an exit code is
// shown as running and keeps the proportional font.
DashboardAttention::RecentRow DashboardAttention::recentRow(const RunSummary& log, const CronJob* job,
                                                            const QDateTime& now)
{
    RecentRow row;
    row.runID = log.id.toString();
    if (job) {
        row.job = *job;
    }
    row.jobName = job ? job->name : u"不明"_s;
    row.trigger = toString(log.trigger);
    if (!log.exitCode) {
        row.statusColor = {ThemeColor::TextTertiary};
        row.outcome = u"実行中…"_s;
        row.outcomeColor = {ThemeColor::TextTertiary};
    } else {
        const bool failed = *log.exitCode != 0;
        row.statusColor = {failed ? ThemeColor::Danger : ThemeColor::Success};
        row.outcome = u"終了コード "_s + QString::number(*log.exitCode);
        row.outcomeColor = {failed ? ThemeColor::Danger : ThemeColor::TextTertiary};
        row.outcomeMono = true;
    }
    row.duration = durationText(log);
    row.relativeStart = VelmoraFormat::relativePast(log.startedAt, now);
    return row;
}

QString DashboardAttention::durationText(const RunSummary& log)
{
    const auto seconds = DashboardMetrics::durationSeconds(log);
    return seconds ? VelmoraFormat::duration(*seconds) : u"—"_s;
}

QString DashboardAttention::allClearText()
{
    return u"問題はありません。失敗、停止、極端に遅いジョブはありません。"_s;
}

} // namespace velmora

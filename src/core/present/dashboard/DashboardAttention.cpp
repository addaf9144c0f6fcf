#include "core/present/dashboard/DashboardAttention.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMinimumSlowSamples = 4;
constexpr qsizetype kBaselineSamples = 7;

using Facts = DashboardMetrics::RunFacts;

void appendOpenRun(QList<DashboardAttention::Entry>& out, const CronJob& job, const DashboardMetrics& metrics,
                   DashboardMetrics::Range range, const QDateTime& now)
{
    qsizetype open = -1;
    for (qsizetype i = range.end - 1; i >= range.begin; --i) {
        if (!metrics.facts.at(i).hasExitCode) {
            open = i;
            break;
        }
    }
    if (open < 0) {
        return;
    }
    const RunSummary& log = *metrics.allLogs.at(open);
    const double elapsed = std::max<double>(0.0, static_cast<double>(log.startedAt.msecsTo(now)) / 1000.0);
    const bool stalled = elapsed > static_cast<double>(DashboardAttention::stalledAfterSeconds);
    out.append({u"running:"_s + log.id.toString(), job, stalled ? u"停止している可能性"_s : u"実行中"_s,
                job.name + u" · "_s + VelmoraFormat::relativePast(log.startedAt, now) + u"に開始"_s,
                VelmoraFormat::duration(elapsed), stalled ? u"timer"_s : u"play.fill"_s,
                {stalled ? ThemeColor::Warn : ThemeColor::Info}, stalled ? 0 : 2, log.startedAt});
}

void appendFailedAndSlow(QList<DashboardAttention::Entry>& out, const CronJob& job, const DashboardMetrics& metrics,
                         DashboardMetrics::Range range, const QDateTime& now)
{
    // The last settled run, and the last kBaselineSamples + 1 samples (runs with a code and a finish).
    qsizetype lastSettled = -1;
    qsizetype sampleCount = 0;
    qsizetype recent[kBaselineSamples + 1];
    for (qsizetype i = range.begin; i < range.end; ++i) {
        const Facts& facts = metrics.facts.at(i);
        if (!facts.hasExitCode) {
            continue;
        }
        lastSettled = i;
        if (facts.hasFinish()) {
            recent[sampleCount % (kBaselineSamples + 1)] = i;
            ++sampleCount;
        }
    }

    if (lastSettled >= 0 && metrics.facts.at(lastSettled).exitCode != 0) {
        const RunSummary& log = *metrics.allLogs.at(lastSettled);
        out.append({u"failure:"_s + log.id.toString(), job, u"前回の実行に失敗"_s,
                    job.name + u" · 終了コード "_s + QString::number(metrics.facts.at(lastSettled).exitCode) +
                        u" · "_s + VelmoraFormat::relativePast(log.startedAt, now),
                    DashboardAttention::durationText(log), u"exclamationmark.triangle.fill"_s, {ThemeColor::Danger}, 0,
                    log.startedAt});
    }

    if (sampleCount < kMinimumSlowSamples) {
        return;
    }
    const qsizetype window = kBaselineSamples + 1;
    const qsizetype latestIndex = recent[(sampleCount - 1) % window];
    const double latest = metrics.facts.at(latestIndex).seconds();
    const qsizetype previous = std::min(sampleCount - 1, kBaselineSamples);
    double sum = 0;
    for (qsizetype k = 1; k <= previous; ++k) {
        sum += metrics.facts.at(recent[(sampleCount - 1 - k) % window]).seconds();
    }
    const double baseline = sum / static_cast<double>(previous);
    const double threshold = std::max(baseline * 2.5, baseline + 10.0);
    if (!(latest > threshold)) {
        return;
    }
    const double ratio = latest / std::max(baseline, 0.1);
    const RunSummary& log = *metrics.allLogs.at(latestIndex);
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
        const DashboardMetrics::Range range = metrics.range(job.id);
        if (range.begin == range.end) {
            continue;
        }
        appendOpenRun(all, job, metrics, range, data.now);
        appendFailedAndSlow(all, job, metrics, range, data.now);
    }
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
    const qsizetype shown = std::min(card.failureCount, maxRecentRows);
    for (qsizetype i = 0; i < shown; ++i) {
        const RunSummary* log = metrics.recentFailures.at(i);
        card.recentRows.append(recentRow(*log, metrics.job(log->jobId), data.now));
    }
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

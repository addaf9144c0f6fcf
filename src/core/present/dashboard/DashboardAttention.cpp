#include "core/present/dashboard/DashboardAttention.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>
#include <numeric>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMinimumSlowSamples = 4;
constexpr qsizetype kBaselineSamples = 7;

struct Sample
{
    const ExecutionLog* log;
    double seconds;
};

void appendOpenRun(QList<DashboardAttention::Entry>& out, const CronJob& job, const QList<ExecutionLog>& logs,
                   const QDateTime& now)
{
    const auto open = std::find_if(logs.crbegin(), logs.crend(), [](const ExecutionLog& log) { return !log.exitCode; });
    if (open == logs.crend()) {
        return;
    }
    const double elapsed = std::max<double>(0.0, static_cast<double>(open->startedAt.msecsTo(now)) / 1000.0);
    const bool stalled = elapsed > static_cast<double>(DashboardAttention::stalledAfterSeconds);
    out.append({u"running:"_s + open->id, job, stalled ? u"停止している可能性"_s : u"実行中"_s,
                job.name + u" · "_s + VelmoraFormat::relativePast(open->startedAt, now) + u"に開始"_s,
                VelmoraFormat::duration(elapsed), stalled ? u"timer"_s : u"play.fill"_s,
                {stalled ? ThemeColor::Warn : ThemeColor::Info}, stalled ? 0 : 2, open->startedAt});
}

void appendFailedAndSlow(QList<DashboardAttention::Entry>& out, const CronJob& job, const QList<ExecutionLog>& logs,
                         const QDateTime& now)
{
    const ExecutionLog* lastSettled = nullptr;
    QList<Sample> samples;
    for (const ExecutionLog& log : logs) {
        if (!log.exitCode) {
            continue;
        }
        lastSettled = &log;
        if (const auto seconds = DashboardMetrics::durationSeconds(log)) {
            samples.append({&log, *seconds});
        }
    }

    if (lastSettled && *lastSettled->exitCode != 0) {
        out.append({u"failure:"_s + lastSettled->id, job, u"前回の実行に失敗"_s,
                    job.name + u" · 終了コード "_s + QString::number(*lastSettled->exitCode) + u" · "_s +
                        VelmoraFormat::relativePast(lastSettled->startedAt, now),
                    DashboardAttention::durationText(*lastSettled), u"exclamationmark.triangle.fill"_s,
                    {ThemeColor::Danger}, 0, lastSettled->startedAt});
    }

    if (samples.size() < kMinimumSlowSamples) {
        return;
    }
    const Sample& latest = samples.last();
    const qsizetype first = std::max<qsizetype>(0, samples.size() - 1 - kBaselineSamples);
    const qsizetype count = samples.size() - 1 - first;
    const double sum = std::accumulate(samples.cbegin() + first, samples.cend() - 1, 0.0,
                                       [](double acc, const Sample& sample) { return acc + sample.seconds; });
    const double baseline = sum / static_cast<double>(count);
    const double threshold = std::max(baseline * 2.5, baseline + 10.0);
    if (!(latest.seconds > threshold)) {
        return;
    }
    const double ratio = latest.seconds / std::max(baseline, 0.1);
    out.append({u"slow:"_s + latest.log->id, job, u"通常より低速"_s,
                job.name + u" · 通常の"_s + VelmoraFormat::printfFixed(ratio, 1) + u"倍"_s,
                VelmoraFormat::duration(latest.seconds), u"speedometer"_s, {ThemeColor::Warn}, 1,
                latest.log->startedAt});
}

} // namespace

QString DashboardAttention::Entry::tooltip() const
{
    return title + u" · "_s + detail;
}

QList<DashboardAttention::Entry> DashboardAttention::entries(const DashboardData& data)
{
    QList<Entry> all;
    for (const CronJob& job : data.jobs) {
        const auto logs = data.logsByJob.constFind(job.id);
        if (logs == data.logsByJob.cend() || logs->isEmpty()) {
            continue;
        }
        appendOpenRun(all, job, *logs, data.now);
        appendFailedAndSlow(all, job, *logs, data.now);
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
    card.entries = entries(data);
    card.failureCount = metrics.recentFailures.size();
    const qsizetype shown = std::min(card.failureCount, maxRecentRows);
    for (qsizetype i = 0; i < shown; ++i) {
        const ExecutionLog* log = metrics.recentFailures.at(i);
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

DashboardAttention::RecentRow DashboardAttention::recentRow(const ExecutionLog& log, const CronJob* job,
                                                            const QDateTime& now)
{
    RecentRow row;
    row.runID = log.id;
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

QString DashboardAttention::durationText(const ExecutionLog& log)
{
    const auto seconds = DashboardMetrics::durationSeconds(log);
    return seconds ? VelmoraFormat::duration(*seconds) : u"—"_s;
}

QString DashboardAttention::allClearText()
{
    return u"問題はありません。失敗、停止、極端に遅いジョブはありません。"_s;
}

} // namespace velmora

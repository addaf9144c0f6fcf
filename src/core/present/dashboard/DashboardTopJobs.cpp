/*
 * Ranks jobs for a bar list by how often they ran in the recent window, and supplies the texts,
 * colour, bar width and symbol for drawing each one. The card takes its window start from
 * windowStart, asks the run history for counts per job id, drops jobs without runs, sorts and then
 * trims. Its maxRuns is the scale to pass to fillWidth, so bars compare with the busiest job.
 */
#include "core/present/dashboard/DashboardTopJobs.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

QString DashboardTopJobs::Entry::runsText() const
{
    return QString::number(runs) + u"回"_s;
}

QString DashboardTopJobs::Entry::failText() const
{
    return fails != 0 ? u"失敗 "_s + QString::number(fails) + u"回"_s : u"失敗なし"_s;
}

ThemeTint DashboardTopJobs::Entry::failColor() const
{
    return {fails != 0 ? ThemeColor::Danger : ThemeColor::TextTertiary};
}

QString DashboardTopJobs::Entry::tooltip() const
{
    QString text = job.name + u" · 実行回数順 · 棒の長さは最多ジョブとの比較 · "_s + QString::number(runs) + u"回実行"_s;
    if (fails >= 1) {
        text += u"、"_s + QString::number(fails) + u"回失敗"_s;
    }
    return text;
}

DashboardTopJobs::Card DashboardTopJobs::card(const DashboardData& data, const DashboardMetrics& metrics)
{
    const qint64 startMs = windowStart(data.now, data.timeZone).toMSecsSinceEpoch();

    Card card;
    // Job list order before the sort, so entries equal on both keys keep one order. Runs count under the job
    // whose list holds them (the lists are grouped by the runs' job ids).
    QSet<QString> taken;
    for (const CronJob& job : data.jobs) {
        const DashboardHistory::Job* runs = metrics.history->job(job.id);
        // Job ids may repeat in the list; the first with runs takes the entry, so one run history
        // never yields two bars.
        if (!runs || taken.contains(job.id)) {
            continue;
        }
        const DashboardHistory::WindowCount count = runs->countFrom(startMs);
        if (count.runs == 0) {
            continue;
        }
        taken.insert(job.id);
        card.entries.append({*metrics.job(job.id), count.runs, count.fails});
    }

    QCollator collator(data.locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(card.entries.begin(), card.entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.runs != b.runs) {
            return a.runs > b.runs;
        }
        return collator.compare(a.job.name, b.job.name) < 0;
    });
    if (card.entries.size() > maxEntries) {
        card.entries.resize(maxEntries);
    }
    // Read after the sort, when the first entry has the most runs; an empty card gets 1, which
    // keeps it usable as a divisor.
    card.maxRuns = card.entries.isEmpty() ? 1 : std::max(card.entries.first().runs, 1);
    return card;
}

QDateTime DashboardTopJobs::windowStart(const QDateTime& now, const QTimeZone& zone)
{
    // Stepping back by calendar days in the zone keeps the wall-clock time, so the window is an
    // hour longer or shorter than 168 hours across a daylight-saving change.
    const QDateTime start = (zone.isValid() ? now.toTimeZone(zone) : now).addDays(-windowDays);
    return start.isValid() ? start : now;
}

double DashboardTopJobs::fillWidth(int runs, int maxRuns, double barWidth)
{
    // With a bar 100 wide and a maximum of 12, 3 runs give 25.
    return std::max(static_cast<double>(runs) * barWidth / static_cast<double>(std::max(maxRuns, 1)), 2.0);
}

QString DashboardTopJobs::symbol(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return u"terminal"_s;
    case CronJob::JobType::ClaudePrompt:
        return u"sparkle"_s;
    case CronJob::JobType::CodexPrompt:
        return u"cpu"_s;
    }
    return u"terminal"_s;
}

} // namespace velmora

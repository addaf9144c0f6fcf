/*
 * Builds one page evaluation in dependency order: the data is moved in, the history is brought up
 * to date, the metrics are computed over it and the cards are derived from them and the data. The
 * upcoming runs are collected once and shared by the hero tiles, the schedule entries and the
 * next-up strip, so these agree on order.
 */
#include "core/present/dashboard/DashboardModel.h"

namespace velmora {

using namespace Qt::StringLiterals;

std::shared_ptr<const DashboardModel::Evaluation> DashboardModel::evaluate(
    DashboardData data, const std::shared_ptr<const DashboardHistory>& previous)
{
    auto e = std::make_shared<Evaluation>();
    e->data = std::move(data);
    // The metrics keep pointers into this job list, so the data has to be in its final place
    // first; the parameter has been moved from and is not read again.
    const DashboardData& d = e->data;
    e->metrics = DashboardMetrics::computeOver(d.jobs, DashboardHistory::update(previous, d.logsByJob), d.now, d.timeZone);
    e->heroStatus = DashboardHero::status(d, e->metrics);
    const DashboardSchedule::Upcoming upcoming = DashboardSchedule::upcoming(d);
    e->heroTiles = DashboardHero::tiles(d, e->metrics, DashboardSchedule::nextRun(upcoming));
    e->scheduleEntries = DashboardSchedule::scheduleEntries(upcoming);
    e->nextUp = DashboardSchedule::nextUpEntries(d, upcoming);
    e->showsMosaic = e->metrics.runCount > 0;
    e->firstRun = firstRun(d.jobs);
    e->schedule = ScheduleOverview::figures(d, e->metrics, e->scheduleEntries);
    e->attention = DashboardAttention::card(d, e->metrics);
    e->topJobs = DashboardTopJobs::card(d, e->metrics);
    e->durations = DashboardDurations::card(d, e->metrics);
    e->codex = DashboardCodexCard::card(d);
    return e;
}

DashboardModel::FirstRun DashboardModel::firstRun(const QList<CronJob>& jobs)
{
    if (jobs.isEmpty()) {
        return {u"最初のジョブを作成しましょう"_s, u"シェルコマンドまたはCLIプロンプトを選び、実行時刻を設定します。"_s,
                u"新規ジョブ"_s, u"plus"_s, true};
    }
    return {u"実行履歴はまだありません"_s,
            u"ジョブを開いてスケジュールを確認してください。実行後に履歴とグラフが表示されます。"_s,
            jobs.first().name + u"を確認"_s, u"calendar"_s, false};
}

} // namespace velmora

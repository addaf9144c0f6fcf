/*
 * Condenses the job list, the automations and the last day's runs into a one-line verdict and four
 * figures. `status` tests its cases from most to least urgent and returns at the first match,
 * while the summary line is the same in each case. `tiles` counts the runs in one pass and then
 * appends the tiles in display order. The shorter overload looks up the next run itself; a caller
 * that already has it can pass it in.
 */
#include "core/present/dashboard/DashboardHero.h"

#include "core/present/dashboard/DashboardSchedule.h"
#include "core/text/VelmoraFormat.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

QString DashboardHero::Tile::accessibleName() const
{
    QString name = label + u", "_s + value;
    if (detail) {
        name += u", "_s + *detail;
    }
    return name;
}

DashboardHero::Status DashboardHero::status(const DashboardData& data, const DashboardMetrics& metrics)
{
    const qsizetype active = DashboardSchedule::activeCount(data.jobs);
    const QString summary = u"予約中 "_s + QString::number(active) + u"件 · オートメーション "_s +
                            QString::number(data.automations.size()) + u"件"_s;

    // Counts over the whole job list, so a paused job that fails still turns the verdict red.
    const qsizetype failing = std::count_if(data.jobs.cbegin(), data.jobs.cend(), [&](const CronJob& job) {
        return DashboardSchedule::isFailingJob(job, data.logsByJob);
    });
    if (failing > 0) {
        return {{ThemeColor::Danger}, u"確認が必要なジョブ "_s + QString::number(failing) + u"件"_s, summary};
    }

    // A running job changes only the colour, not the heading. Only runs in `runs24h` are examined,
    // so an open run outside that list has no effect.
    const bool anyRunning = std::any_of(metrics.runs24h.cbegin(), metrics.runs24h.cend(),
                                        [](const RunSummary* log) { return !log->exitCode; });
    const ThemeTint color{anyRunning ? ThemeColor::Info : ThemeColor::Success};
    // Tested before the empty history, so a list without active jobs does not claim to be waiting
    // for a first run.
    if (active == 0) {
        return {color, u"有効なジョブはありません"_s, summary};
    }
    if (metrics.runs24h.isEmpty()) {
        return {color, u"最初の実行を待っています"_s, summary};
    }
    return {color, u"ジョブの失敗はありません"_s, summary};
}

QList<DashboardHero::Tile> DashboardHero::tiles(const DashboardData& data, const DashboardMetrics& metrics)
{
    return tiles(data, metrics, DashboardSchedule::nextRun(data.jobs, data.nextExecutionByJob));
}

QList<DashboardHero::Tile> DashboardHero::tiles(const DashboardData& data, const DashboardMetrics& metrics,
                                                const std::optional<DashboardSchedule::NextRun>& nextRun)
{
    const qsizetype total = metrics.runs24h.size();
    qsizetype successes = 0;
    qsizetype failures = 0;
    for (const RunSummary* log : metrics.runs24h) {
        // A run without an exit code counts in `total` but as neither success nor failure. With 10
        // runs, 8 successes, 1 failure and 1 still open, the rate is 80%.
        if (log->exitCode) {
            ++(*log->exitCode == 0 ? successes : failures);
        }
    }

    QList<Tile> tiles;
    tiles.reserve(4);

    const ThemeTint tertiary{ThemeColor::TextTertiary};
    // The guard avoids dividing by zero; the tile then shows the no-history text instead of a
    // rate.
    const double rate = total > 0 ? static_cast<double>(successes) / static_cast<double>(total) : 0.0;
    tiles.append({u"実行回数 · 24時間"_s, QString::number(total), {ThemeColor::TextPrimary},
                  total > 0 ? u"成功率 "_s + formatPercent(rate) : u"実行履歴なし"_s, tertiary, QString()});

    const ThemeTint failureColor{failures > 0 ? ThemeColor::Danger : ThemeColor::Success};
    tiles.append({u"失敗回数 · 24時間"_s, QString::number(failures), failureColor,
                  failures > 0 ? u"要確認"_s : u"問題なし"_s, failureColor,
                  failures > 0 ? u"exclamationmark.triangle.fill"_s : u"checkmark.circle.fill"_s});

    // The job name is read through a pointer held by `nextRun`, so the job it points to must still
    // be alive here.
    if (nextRun) {
        tiles.append({u"次回実行"_s, VelmoraFormat::countdown(nextRun->date, data.now, data.clockNow, data.timeZone),
                      {ThemeColor::AccentText}, nextRun->job->name, tertiary, QString()});
    } else {
        tiles.append({u"次回実行"_s, u"—"_s, tertiary, u"予定されたジョブなし"_s, tertiary, QString()});
    }

    tiles.append({u"有効なジョブ"_s, QString::number(DashboardSchedule::activeCount(data.jobs)),
                  {ThemeColor::TextPrimary}, u"全"_s + QString::number(data.jobs.size()) + u"件"_s, tertiary,
                  QString()});
    return tiles;
}

QString DashboardHero::formatPercent(double fraction)
{
    // Keeps a small non-zero share from being rounded to "0%": 0.004 gives "<1%", while exactly 0
    // gives "0%". There is no such rule at the top, so 0.996 gives "100%".
    if (fraction > 0 && fraction < 0.01) {
        return u"<1%"_s;
    }
    return VelmoraFormat::printfFixed(fraction * 100.0, 0) + u"%"_s;
}

} // namespace velmora

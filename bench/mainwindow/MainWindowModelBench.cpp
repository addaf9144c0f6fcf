// One evaluation of the main window's list model over a large home: 1,000 jobs, 200 Codex automations
// and 100,000 runs in the last 14 days. The goal is one frame (16 ms) per evaluation and per keystroke.
#include "core/present/mainwindow/MainWindowModel.h"

#include <benchmark/benchmark.h>


namespace velmora {
namespace {

MainWindowModel::Input largeInput()
{
    MainWindowModel::Input input;
    // As the stores publish them: the clock and the next runs in local time, runs read back in UTC.
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    const QDateTime nowUtc = now.toUTC();
    input.clockTick = now;
    input.zone = QTimeZone::systemTimeZone();
    input.sidebarItem = SidebarItem::AllJobs;
    for (int i = 0; i < 1000; ++i) {
        CronJob job = CronJob::create(QStringLiteral("JOB-%1").arg(i), QStringLiteral("Nightly report %1").arg(i),
                                      QStringLiteral("%1 %2 * * *").arg(i % 60).arg(i % 24),
                                      QStringLiteral("/usr/local/bin/report --id %1 --out ~/reports").arg(i),
                                      i % 7 != 0, CronJob::JobType::Command, std::nullopt, std::nullopt,
                                      CronJob::ExecutionPermission::Unrestricted, now);
        if (job.isActive) {
            input.nextExecutionByJob.insert(job.id, now.addSecs(60 * ((i * 37) % 1440 + 1)));
        }
        if (i % 50 == 0) {
            input.runningJobCounts.insert(job.id, 1);
        }
        QList<RunSummary> logs;
        for (int r = 0; r < 100; ++r) {
            ExecutionLog log = ExecutionLog::create(QStringLiteral("RUN-%1-%2").arg(i).arg(r), job.id,
                                                    ExecutionLog::ExecutionTrigger::Scheduled,
                                                    nowUtc.addSecs(-14 * 86400 + r * 12000 + i));
            log.exitCode = (r + i) % 9 == 0 ? 1 : 0;
            log.finishedAt = log.startedAt.addSecs(5 + r % 30);
            logs.append(log);
        }
        input.logsByJob.insert(job.id, logs);
        input.jobs.append(job);
    }
    for (int i = 0; i < 200; ++i) {
        CodexAutomation automation;
        automation.id = QStringLiteral("automation-%1").arg(i);
        automation.name = QStringLiteral("Codex review %1").arg(i);
        automation.status = i % 5 == 0 ? QStringLiteral("PAUSED") : QStringLiteral("ACTIVE");
        automation.rrule = QStringLiteral("FREQ=DAILY;BYHOUR=%1;BYMINUTE=%2").arg(i % 24).arg(i % 60);
        automation.cwds = {QStringLiteral("/home/user/src/project-%1").arg(i)};
        automation.model = QStringLiteral("gpt-5");
        input.automations.append(automation);
    }
    return input;
}

void BM_Evaluate(benchmark::State& state)
{
    MainWindowModel::Input input = largeInput();
    input.sort = static_cast<JobSort>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MainWindowModel::evaluate(input));
    }
    state.SetLabel(toString(input.sort).toStdString());
}
BENCHMARK(BM_Evaluate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A keystroke changes only the search text; the whole model is evaluated again.
void BM_SearchKeystroke(benchmark::State& state)
{
    MainWindowModel::Input input = largeInput();
    const QStringList queries{QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rep"), QStringLiteral("report 4"),
                              QStringLiteral(" "), QString(10000, QLatin1Char('a'))};
    qsizetype i = 0;
    for (auto _ : state) {
        input.searchText = queries[i++ % queries.size()];
        benchmark::DoNotOptimize(MainWindowModel::evaluate(input));
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

BENCHMARK_MAIN();

// The dashboard's whole recompute, as the page makes it when it first shows: metrics, schedule entries,
// every card's figures and the matrix, for 1,000 jobs, 200 automations and 100,000 runs of the last 14
// days (goal: at most 20 ms), and how that grows with the number of jobs and of runs. Then what the open
// overview repeats, over the history the previous evaluation kept, at 1,000 jobs and 1,000,000 runs: a
// clock tick (six a minute) and a refresh that brought one job a new run (two a minute, at most), against
// a whole recompute of the same; the open window's goal is 500 ms of CPU a minute for everything it does.

#include "core/present/dashboard/DashboardModel.h"
#include "core/present/dashboard/ScheduleHover.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

const QDateTime& now()
{
    static const QDateTime value(QDate(2026, 12, 15), QTime(10, 5, 30));
    return value;
}

/** Run times as the storage layer reads them: UTC. */
QDateTime utcAt(qint64 secondsFromNow)
{
    return now().toUTC().addSecs(secondsFromNow);
}

/** `runs` runs spread evenly over 14 days and `jobs` jobs, about 3 % failed, the newest one running. */
DashboardData makeData(int jobs, int runs, int automations)
{
    DashboardData data;
    data.now = now();
    data.clockNow = now();
    data.timeZone = QTimeZone::systemTimeZone();
    data.locale = QLocale(QLocale::Japanese, QLocale::Japan);
    const int perJob = std::max(1, runs / std::max(jobs, 1));
    const qint64 span = 14LL * 86400;
    int runNumber = 0;
    for (int j = 0; j < jobs; ++j) {
        CronJob job;
        job.id = QStringLiteral("job-%1").arg(j);
        job.name = QStringLiteral("ジョブ %1").arg(j);
        job.schedule = QStringLiteral("*/5 * * * *");
        job.isActive = j % 10 != 0;
        job.jobType = static_cast<CronJob::JobType>(j % 3);
        data.jobs.append(job);
        if (job.isActive) {
            data.nextExecutionByJob.insert(job.id, now().addSecs(60 + j * 7));
        }
        QList<RunSummary>& logs = data.logsByJob[job.id];
        logs.reserve(perJob);
        for (int r = 0; r < perJob; ++r) {
            RunSummary log;
            log.id = QStringLiteral("run-%1").arg(++runNumber);
            log.jobId = job.id;
            log.startedAt = utcAt(-span + (span * r) / perJob + j % 300);
            log.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
            if (r == perJob - 1 && j % 50 == 0) {
                logs.append(log); // still running
                continue;
            }
            log.exitCode = (r * 31 + j) % 33 == 0 ? 1 : 0;
            log.finishedAt = log.startedAt.addMSecs(500 + ((r * 7919 + j * 104729) % 60000));
            logs.append(log);
        }
    }
    static const char* const rules[] = {"FREQ=DAILY;BYHOUR=9,18;BYMINUTE=30", "FREQ=WEEKLY;BYDAY=MO,WE,FR;BYHOUR=7",
                                        "FREQ=HOURLY;INTERVAL=3", ""};
    for (int a = 0; a < automations; ++a) {
        CodexAutomation automation;
        automation.id = QStringLiteral("a%1").arg(a);
        automation.name = QStringLiteral("Automation %1").arg(a);
        automation.status = a % 4 == 3 ? QStringLiteral("PAUSED") : QStringLiteral("ACTIVE");
        automation.rrule = QString::fromLatin1(rules[a % 4]);
        automation.filePath = QStringLiteral("/home/user/.codex/automations/a%1/automation.toml").arg(a);
        for (int r = 0; r < 20; ++r) {
            automation.runs.append({utcAt(-86400LL * r), CodexAutomationRunOutcome::Success, {}, {}});
        }
        data.automations.append(automation);
    }
    return data;
}

void BM_DashboardEvaluate(benchmark::State& state)
{
    const DashboardData data = makeData(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 200);
    for (auto _ : state) {
        auto evaluation = DashboardModel::evaluate(data);
        benchmark::DoNotOptimize(evaluation);
    }
    state.counters["jobs"] = static_cast<double>(state.range(0));
    state.counters["runs"] = static_cast<double>(state.range(1));
}
// The goal's case first, then growth in runs at 1,000 jobs and growth in jobs at 100,000 runs.
BENCHMARK(BM_DashboardEvaluate)
    ->Args({1000, 100'000})
    ->Args({1000, 25'000})
    ->Args({1000, 50'000})
    ->Args({1000, 200'000})
    ->Args({250, 100'000})
    ->Args({4000, 100'000})
    ->Unit(benchmark::kMillisecond);

void BM_DashboardMetricsOnly(benchmark::State& state)
{
    const DashboardData data = makeData(1000, static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        auto metrics = DashboardMetrics::compute(data.jobs, data.logsByJob, data.now, data.timeZone);
        benchmark::DoNotOptimize(metrics);
    }
}
BENCHMARK(BM_DashboardMetricsOnly)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A pointer crossing into another cell: the footer of a whole row over the last 24 hours.
void BM_ScheduleRowFooter(benchmark::State& state)
{
    const DashboardData data = makeData(1000, 100'000, 0);
    const DashboardMetrics metrics = DashboardMetrics::compute(data.jobs, data.logsByJob, data.now, data.timeZone);
    for (auto _ : state) {
        auto footer = ScheduleHover::footer({std::nullopt, RunStatusColumn::Success}, metrics);
        benchmark::DoNotOptimize(footer);
    }
}
BENCHMARK(BM_ScheduleRowFooter)->Unit(benchmark::kMillisecond);

/** A minute's cost of `perMinute` iterations, printed in seconds beside the benchmark's own figures. */
benchmark::Counter perMinute(double perMinute)
{
    return benchmark::Counter(1.0 / perMinute, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const DashboardData& millionRuns()
{
    static const DashboardData data = makeData(1000, 1'000'000, 200);
    return data;
}

/** A clock tick: the same history, `now` 10 s on. Arg 1 reuses the kept history, 0 recomputes it. */
void BM_DashboardTick(benchmark::State& state)
{
    const bool kept = state.range(0) != 0;
    DashboardData data = millionRuns();
    const auto first = DashboardModel::evaluate(data);
    data.now = data.now.addSecs(10);
    for (auto _ : state) {
        auto evaluation = DashboardModel::evaluate(data, kept ? first->metrics.history : nullptr);
        benchmark::DoNotOptimize(evaluation);
    }
    state.counters["cpu_s_per_minute_at_6"] = perMinute(6);
    state.SetLabel(kept ? "kept history" : "whole recompute");
}
BENCHMARK(BM_DashboardTick)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/** A refresh: one job's list gained a run (the window's history shares every other list). */
void BM_DashboardRefreshOneJob(benchmark::State& state)
{
    const bool kept = state.range(0) != 0;
    DashboardData data = millionRuns();
    const auto first = DashboardModel::evaluate(data);
    QList<RunSummary>& runs = data.logsByJob[data.jobs.at(1).id];
    RunSummary run = runs.last();
    run.id = QStringLiteral("run-new");
    run.startedAt = data.now.toUTC().addSecs(-5);
    run.finishedAt = run.startedAt.addSecs(3);
    runs.append(run);
    for (auto _ : state) {
        auto evaluation = DashboardModel::evaluate(data, kept ? first->metrics.history : nullptr);
        benchmark::DoNotOptimize(evaluation);
    }
    state.counters["cpu_s_per_minute_at_2"] = perMinute(2);
    state.SetLabel(kept ? "kept history" : "whole recompute");
}
BENCHMARK(BM_DashboardRefreshOneJob)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

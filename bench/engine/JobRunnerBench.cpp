// The job runner against bare login shells, output capture at its cap, and scheduling precision over real minutes.
#include "core/model/CronJob.h"
#include "platform/linux/SystemClock.h"
#include "services/jobs/JobRunner.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/VelmoraScheduler.h"
#include "storage/DatabaseService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <sys/resource.h>
#include <vector>

namespace velmora {
namespace {

// Runs jobs through JobRunner and plain zsh processes through QProcess, and reports wall time, CPU
// time, memory and start delays as benchmark counters. The benchmarks share one temporary home and
// database, built by bench() on first use; jobs saved by one benchmark stay there for the next.
// Runner benchmarks save a job and pass it to runOnce, which blocks in an event loop until the
// result callback; shell baselines block in runShell. The precision benchmark instead lets
// VelmoraScheduler start the job and reads the times the job wrote to a file.
class SilentNotifier final : public Notifier
{
public:
    AuthorizationStatus authorizationStatus() override { return AuthorizationStatus::Denied; }
    void requestAuthorization() override {}
    void post(const QString&, const QString&) override {}
};

/** A private home and database shared by every benchmark of this program. */
struct Bench
{
    Bench()
    {
        // Child processes inherit this, so shells start with the empty temporary home, and $HOME
        // in a job's command names the same folder as home.filePath().
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("db"));
        database = std::move(DatabaseService::openInFolder(home.filePath(QStringLiteral("db"))).service);
    }

    // The job is stored as active and due every minute by default; that matters once a scheduler
    // runs on the same database.
    CronJob job(const QString& name, const QString& command, const QString& schedule = QStringLiteral("* * * * *"))
    {
        CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, true, CronJob::JobType::Command, {},
                                      {}, CronJob::ExecutionPermission::Unrestricted, QDateTime::currentDateTime());
        database->saveJob(job);
        return job;
    }

    // Declared before the database so that it is destroyed after it: the folder goes only once the
    // database is closed. Likewise notifier must precede notifications, which is built from it.
    QTemporaryDir home;
    std::unique_ptr<DatabaseService> database;
    SystemClock clock;
    SilentNotifier notifier;
    NotificationService notifications{notifier};
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

ExecutionLog runOnce(JobRunner& runner, const CronJob& job)
{
    // A blocking loop, not a polling one: a spinning harness would steal the CPU the job needs.
    std::optional<JobRunner::Result> result;
    QEventLoop loop;
    // The callback must come from within exec(): a quit() before the loop runs has no effect, and
    // the wait would not end.
    runner.run(job, ExecutionLog::ExecutionTrigger::Manual, nullptr, [&](const JobRunner::Result& r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    return *result->log;
}

// Blocks until the shell exits, with no time limit. The null device gives the shell end-of-file at
// once instead of an open pipe on standard input.
void runShell(const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/zsh"), arguments);
    process.waitForFinished(-1);
}

// The field is matched as a line prefix and includes its colon: for "VmRSS:" the line "VmRSS:
// 51200 kB" gives 51200. A field that is not found gives 0.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

void BM_RunnerTrueJob(benchmark::State& state)
{
    JobRunner runner(*bench().database, bench().clock, bench().notifications, [] { return false; });
    const CronJob job = bench().job(QStringLiteral("true"), QStringLiteral("true"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(runOnce(runner, job));
    }
}
// Real time decides here, because the work happens in a child process and this process's CPU time
// would miss it.
BENCHMARK(BM_RunnerTrueJob)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_BareLoginZshTrue(benchmark::State& state)
{
    for (auto _ : state) {
        runShell({QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("true")});
    }
}
BENCHMARK(BM_BareLoginZshTrue)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// Takes a copy, so sorting leaves the caller's samples in order. {4, 1, 2, 3} gives 2.5, {3, 1, 2}
// gives 2, and an empty list 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The runner and a bare login shell in turn, run by run, so a drift of the machine's speed hits both alike:
// the reported time is the runner's wall time from admission to the stored record; the counters give both
// medians and the median of the per-pair ratios, which is the figure to quote. This process's own CPU time per
// side (the shells' is not in it) shows the runner's bookkeeping apart from how loaded the machine is.
void BM_RunnerVsBareShellPaired(benchmark::State& state)
{
    JobRunner runner(*bench().database, bench().clock, bench().notifications, [] { return false; });
    const CronJob job = bench().job(QStringLiteral("true"), QStringLiteral("true"));
    const QStringList bare{QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("true")};
    // One unrecorded run of each side keeps first-use costs out of the samples.
    runOnce(runner, job);
    runShell(bare);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    std::vector<double> runnerCpu;
    std::vector<double> bareCpu;
    bool runnerFirst = true;
    for (auto _ : state) {
        double runnerSeconds = 0;
        double bareSeconds = 0;
        const auto timeRunner = [&] {
            // The CPU readings enclose the wall-clock readings, so their own cost stays out of the
            // wall time.
            const double cpu = processCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(runOnce(runner, job));
            runnerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            runnerCpu.push_back((processCpuSeconds() - cpu) * 1e6);
        };
        const auto timeBare = [&] {
            const double cpu = processCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            runShell(bare);
            bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bareCpu.push_back((processCpuSeconds() - cpu) * 1e6);
        };
        // The order swaps on each iteration, so neither side always profits from running second.
        if (runnerFirst) {
            timeRunner();
            timeBare();
        } else {
            timeBare();
            timeRunner();
        }
        runnerFirst = !runnerFirst;
        state.SetIterationTime(runnerSeconds);
        ours.push_back(runnerSeconds * 1e3);
        theirs.push_back(bareSeconds * 1e3);
        // Dividing within a pair is not the same as dividing the medians: 12/10, 30/20 and 22/20
        // have a median ratio of 1.2, while the medians 22 and 20 would give 1.1.
        ratios.push_back(runnerSeconds / bareSeconds);
    }
    state.counters["runner_median_ms"] = median(ours);
    state.counters["bare_median_ms"] = median(theirs);
    state.counters["ratio_median"] = median(ratios);
    state.counters["runner_own_cpu_us"] = median(runnerCpu);
    state.counters["bare_own_cpu_us"] = median(bareCpu);
}
BENCHMARK(BM_RunnerVsBareShellPaired)->Unit(benchmark::kMillisecond)->Iterations(400)->UseManualTime();

void BM_RunnerCapture50MiB(benchmark::State& state)
{
    JobRunner runner(*bench().database, bench().clock, bench().notifications, [] { return false; });
    const CronJob job = bench().job(QStringLiteral("flood"), QStringLiteral("head -c 50M /dev/zero"));
    runOnce(runner, job); // warm up the pools before the peak is reset
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5"); // resets the peak resident size
        clearRefs.close();
    }
    // Read after the peak reset, as the baseline for VmHWM below. If clear_refs could not be
    // opened, the peak still includes earlier benchmarks.
    const qint64 rssBefore = statusKiB("VmRSS:");
    qsizetype stored = 0;
    for (auto _ : state) {
        const ExecutionLog log = runOnce(runner, job);
        stored = log.stdout->toUtf8().size() + log.stderr.value_or(QString()).toUtf8().size();
    }
    state.counters["stored_bytes"] = double(stored);
    // The peak covers all iterations together: a baseline of 40960 KiB and a peak of 61440 KiB
    // give 20 MiB.
    state.counters["extra_peak_rss_MiB"] = double(statusKiB("VmHWM:") - rssBefore) / 1024.0;
}
BENCHMARK(BM_RunnerCapture50MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

// The cost of producing the bytes alone: the redirection is inside the shell, so none of them
// reach QProcess.
void BM_BareZshHead50MiB(benchmark::State& state)
{
    for (auto _ : state) {
        runShell({QStringLiteral("-c"), QStringLiteral("head -c 50M /dev/zero >/dev/null")});
    }
}
BENCHMARK(BM_BareZshHead50MiB)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same bytes through a pipe into a reader that drops them, which is what capturing has to do at least.
void BM_BareZshHead50MiBThroughPipe(benchmark::State& state)
{
    for (auto _ : state) {
        runShell({QStringLiteral("-c"), QStringLiteral("head -c 50M /dev/zero | cat >/dev/null")});
    }
}
BENCHMARK(BM_BareZshHead50MiBThroughPipe)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SchedulingPrecision(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const QString starts = bench().home.filePath(QStringLiteral("starts"));
    // Lines left by an earlier call would count towards the awaited runs and end the wait early.
    QFile::remove(starts);
    for (auto _ : state) {
        JobStore store(*bench().database, bench().clock, bench().notifications, nullptr);
        // Jobs saved by earlier benchmarks are active and due every minute, so they must be gone
        // before the scheduler starts or they could run beside the measured one.
        for (const CronJob& old : bench().database->fetchAllJobs()) {
            bench().database->deleteJob(old);
        }
        // The job itself writes its time, so the delay includes starting its shell.
        bench().job(QStringLiteral("tick"), QStringLiteral("date +%s.%N >> \"$HOME/starts\""));
        VelmoraScheduler scheduler(store, bench().clock);
        scheduler.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            QFile file(starts);
            // Counting newlines ignores a line still being written. Polling once a second only
            // affects when the wait ends, not the recorded times.
            if (file.open(QIODevice::ReadOnly) && file.readAll().count('\n') >= minutes) {
                loop.quit();
            }
        });
        poll.start(1000);
        // A limit in case runs are missing: for 3 minutes it is 242 s, while the third minute
        // boundary is at most 180 s away.
        QTimer::singleShot((minutes + 1) * 60'000 + 2'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QFile file(starts);
    file.open(QIODevice::ReadOnly);
    QList<double> delays;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            const double at = line.toDouble();
            // Seconds past the last full minute: 120.35 gives 0.35. A start just before a boundary
            // would show as nearly 60, not as a negative delay.
            delays.append(at - std::floor(at / 60.0) * 60.0);
        }
    }
    std::sort(delays.begin(), delays.end());
    state.counters["runs"] = double(delays.size());
    // -1 marks that no run was recorded; with an even count this is the upper of the two middle
    // values.
    state.counters["median_delay_s"] = delays.isEmpty() ? -1 : delays[delays.size() / 2];
    state.counters["max_delay_s"] = delays.isEmpty() ? -1 : delays.last();
}
// Exactly one iteration: the file is removed only before the loop, so a second would find the
// first one's lines.
BENCHMARK(BM_SchedulingPrecision)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since their event loops, timers and processes depend
    // on it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The launchctl program (print latency, bootstrap until the pid shows, an idle supervisor's memory) and a
// service store refresh of 50 services through it, with the longest stall of the main thread.
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "services/launchd/ServiceStore.h"
#include "storage/DatabaseService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>

#include <unistd.h>

namespace velmora {
namespace {

/** A private home, runtime and state folder and database for the whole program. */
struct Bench
{
    Bench()
    {
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QDir(home.path()).mkpath(QStringLiteral("db"));
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
        qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
        database = std::move(DatabaseService::openInFolder(home.filePath(QStringLiteral("db"))).service);
        const QString plist = home.filePath(QStringLiteral("idle.plist"));
        QFile file(plist);
        file.open(QIODevice::WriteOnly);
        file.write("<plist version=\"1.0\"><dict><key>Label</key><string>bench.idle</string><key>ProgramArguments</key>"
                   "<array><string>/bin/sleep</string><string>3600</string></array><key>RunAtLoad</key><true/>"
                   "</dict></plist>");
    }

    static QString domain() { return QStringLiteral("gui/") + QString::number(::getuid()); }

    static int launchctl(const QStringList& arguments) { return run(QStringLiteral(VELMORA_LAUNCHCTL_PATH), arguments); }

    static int run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        // Only exit codes count here; the not-found lines of the stop polls would bury the table.
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(-1);
        return process.exitCode();
    }

    static void bootoutAndWait(const QString& label)
    {
        launchctl({QStringLiteral("bootout"), domain() + u'/' + label});
        while (launchctl({QStringLiteral("print"), domain() + u'/' + label}) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QTemporaryDir home;
    std::unique_ptr<DatabaseService> database;
};

Bench* bench = nullptr;

void BM_LaunchctlPrint(benchmark::State& state)
{
    const QString plist = bench->home.filePath(QStringLiteral("idle.plist"));
    Bench::launchctl({QStringLiteral("bootstrap"), Bench::domain(), plist});
    const QString target = Bench::domain() + QStringLiteral("/bench.idle");
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(Bench::launchctl({QStringLiteral("print"), target}));
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    Bench::bootoutAndWait(QStringLiteral("bench.idle"));
}
BENCHMARK(BM_LaunchctlPrint)->Unit(benchmark::kMillisecond)->Iterations(100);

/** The floor under every launchctl figure: starting and reaping a program that does nothing, the same way. */
void BM_SpawnTrueFloor(benchmark::State& state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(Bench::run(QStringLiteral("/bin/true"), {}));
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
}
BENCHMARK(BM_SpawnTrueFloor)->Unit(benchmark::kMillisecond)->Iterations(100);

/** bootstrap returns once the first run has a pid, so its own time is "bootstrap until the pid is visible". */
void BM_LaunchctlBootstrapToPid(benchmark::State& state)
{
    const QString plist = bench->home.filePath(QStringLiteral("idle.plist"));
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Bench::launchctl({QStringLiteral("bootstrap"), Bench::domain(), plist});
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        Bench::bootoutAndWait(QStringLiteral("bench.idle"));
        state.ResumeTiming();
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
}
BENCHMARK(BM_LaunchctlBootstrapToPid)->Unit(benchmark::kMillisecond)->Iterations(100);

/** Kibibytes of the named fields ("VmRSS:", "Pss:", ...) of a /proc file, summed. */
double procKiB(const QString& path, std::initializer_list<const char*> fields)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    double total = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        for (const char* field : fields) {
            if (line.startsWith(field)) {
                total += line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toDouble();
            }
        }
    }
    return total;
}

/** Memory of one idle supervisor, read from /proc once it has settled: the resident set (libc's shared
 *  pages included), its proportional share and the pages that are its own. */
void BM_IdleSupervisorRss(benchmark::State& state)
{
    const QString plist = bench->home.filePath(QStringLiteral("idle.plist"));
    Bench::launchctl({QStringLiteral("bootstrap"), Bench::domain(), plist});
    QFile record(bench->home.filePath(QStringLiteral("run/velmora-launchd/jobs/bench.idle.json")));
    record.open(QIODevice::ReadOnly);
    const QByteArray json = record.readAll();
    qsizetype end = json.indexOf("\"supervisor\":") + 13;
    const qsizetype at = end;
    while (end < json.size() && json.at(end) >= '0' && json.at(end) <= '9') {
        ++end;
    }
    const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(json.mid(at, end - at));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double rssKiB = 0;
    double pssKiB = 0;
    double privateKiB = 0;
    for (auto _ : state) {
        rssKiB = procKiB(proc + QStringLiteral("/status"), {"VmRSS:"});
        pssKiB = procKiB(proc + QStringLiteral("/smaps_rollup"), {"Pss:"});
        privateKiB = procKiB(proc + QStringLiteral("/smaps_rollup"), {"Private_Clean:", "Private_Dirty:"});
    }
    state.counters["rss_KiB"] = rssKiB;
    state.counters["pss_KiB"] = pssKiB;
    state.counters["private_KiB"] = privateKiB;
    Bench::bootoutAndWait(QStringLiteral("bench.idle"));
}
BENCHMARK(BM_IdleSupervisorRss)->Iterations(1);

/**
 * Spins the main thread's event loop with a 1 ms timer until `done` holds and returns the longest gap
 * between two ticks: what a window would feel as a stall.
 */
template <typename Done>
double longestGapMs(Done done)
{
    double longest = 0;
    QEventLoop loop;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
        gap.restart();
        if (done()) {
            loop.quit();
        }
    });
    ticker.start();
    loop.exec();
    return longest;
}

/**
 * 50 registered services, half with a port, none loaded: one refresh, and the main thread's longest gap.
 * The same spin without a refresh, for as long as one took, gives the gap the machine itself causes (a
 * loaded machine preempts the main thread too), so the two read side by side.
 */
void BM_StoreRefresh50(benchmark::State& state)
{
    const ServiceManager manager = ServiceManager::standard(*bench->database, bench->home.path(),
                                                            QStringLiteral(VELMORA_LAUNCHCTL_PATH));
    if (bench->database->fetchServices().isEmpty()) {
        for (int i = 0; i < 50; ++i) {
            ManagedService service;
            service.id = ManagedService::newId();
            service.name = QStringLiteral("service %1").arg(i);
            service.command = QStringLiteral("sleep 60");
            service.workingDirectory = bench->home.path();
            service.createdAt = QDateTime::currentDateTimeUtc();
            if (i % 2 == 0) {
                service.port = 40000 + i;
            }
            manager.registerService(service);
        }
    }
    ServiceStore store(manager, nullptr);
    double longestStallMs = 0;
    double longestIdleGapMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        QFuture<void> done = store.refresh();
        longestStallMs = std::max(longestStallMs, longestGapMs([&] { return done.isFinished(); }));
        const qint64 took = wall.elapsed();
        if (store.statuses().size() != 50) {
            state.SkipWithError("not every status arrived");
        }
        state.PauseTiming();
        QElapsedTimer idle;
        idle.start();
        longestIdleGapMs = std::max(longestIdleGapMs, longestGapMs([&] { return idle.elapsed() >= took; }));
        state.ResumeTiming();
    }
    state.counters["longest_main_thread_stall_ms"] = longestStallMs;
    state.counters["longest_idle_gap_ms"] = longestIdleGapMs;
}
BENCHMARK(BM_StoreRefresh50)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmora::Bench shared;
    velmora::bench = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

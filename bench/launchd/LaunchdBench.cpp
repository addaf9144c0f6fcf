// The launchctl program (print latency, bootstrap until the pid shows, an idle supervisor's memory) and a
// service store refresh of 50 services through it, with the longest stall of the main thread.
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "services/launchd/ServiceStore.h"
#include "storage/DatabaseService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

    static int launchctl(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VELMORA_LAUNCHCTL_PATH), arguments);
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

/** Resident memory of one idle supervisor, read from /proc once it has settled. */
void BM_IdleSupervisorRss(benchmark::State& state)
{
    const QString plist = bench->home.filePath(QStringLiteral("idle.plist"));
    Bench::launchctl({QStringLiteral("bootstrap"), Bench::domain(), plist});
    QFile record(bench->home.filePath(QStringLiteral("run/velmora-launchd/jobs/bench.idle.json")));
    record.open(QIODevice::ReadOnly);
    const QByteArray json = record.readAll();
    const qsizetype at = json.indexOf("\"supervisor\":") + 13;
    const QByteArray pid = json.mid(at, json.indexOf(',', at) - at);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double rssKiB = 0;
    for (auto _ : state) {
        QFile status(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                rssKiB = line.mid(6).trimmed().split(' ').first().toDouble();
            }
        }
    }
    state.counters["rss_KiB"] = rssKiB;
    Bench::bootoutAndWait(QStringLiteral("bench.idle"));
}
BENCHMARK(BM_IdleSupervisorRss)->Iterations(1);

/** 50 registered services, half with a port, none loaded: one refresh, and the main thread's longest gap. */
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
            if (i % 2 == 0) {
                service.port = 40000 + i;
            }
            manager.registerService(service);
        }
    }
    ServiceStore store(manager, nullptr);
    double longestStallMs = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        gap.start();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, static_cast<double>(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        ticker.start();
        QEventLoop loop;
        QFuture<void> done = store.refresh();
        while (!done.isFinished()) {
            loop.processEvents(QEventLoop::AllEvents, 5);
        }
        ticker.stop();
        if (store.statuses().size() != 50) {
            state.SkipWithError("not every status arrived");
        }
    }
    state.counters["longest_main_thread_stall_ms"] = longestStallMs;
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

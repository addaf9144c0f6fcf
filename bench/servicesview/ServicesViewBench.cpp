// The services screen with 50 registered services: a whole refresh through the real launchctl program and
// lsof (off the main thread) until the rows show the new statuses, with the longest main-thread stall seen
// meanwhile; and one tick of the inspector's log tail on a 100 MiB log, which reads only its last 64 KiB.

#include "platform/Clock.h"
#include "platform/DatabaseChangeSignal.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "ui/prompt/Prompter.h"
#include "ui/servicesview/ServiceFormDialog.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServiceRowWidget.h"
#include "ui/servicesview/ServicesView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace velmora {
namespace {

// Also the number of row widgets the refresh benchmark demands before it measures.
constexpr int serviceCount = 50;
constexpr qint64 bigLog = 100LL * 1024 * 1024;

class QuietChange final : public DatabaseChangeSignal
{
public:
    void post() override {}
};

// Requests are dropped and their callbacks are not called, so nothing measured here may wait for
// an answer.
class NoPrompts final : public Prompter
{
public:
    void alert(QWidget*, const Alert&, std::function<void(int)>) override {}
    void chooseFolder(QWidget*, const QString&, const QString&, std::function<void(std::optional<QString>)>) override {}
};

class WallClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};

/** A home with its own runtime folder, a database of 50 services and the launchctl program beside this one. */
struct Home
{
    Home()
    {
        // The environment belongs to the whole process and is inherited by the programs it starts,
        // so it is set before the database and the services are made. Each new Home overwrites it
        // with its own folder.
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("run")).toUtf8());
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        QDir(dir.path()).mkpath(QStringLiteral("Library/LaunchAgents"));
        database = std::move(DatabaseService::openInFolder(dir.filePath(QStringLiteral("db"))).service);
        // Needs the database opened on the line above, because manager() dereferences it.
        const ServiceManager services = manager();
        for (int i = 0; i < serviceCount; ++i) {
            ManagedService service;
            service.id = ManagedService::newId();
            service.name = QStringLiteral("service %1").arg(i, 2, 10, QChar(u'0'));
            service.command = QStringLiteral("/bin/sleep 600");
            service.workingDirectory = dir.path();
            service.createdAt = QDateTime::currentDateTimeUtc();
            // Even numbers get a port, from 20000 to 20048, so 25 services have one and 25 have
            // none.
            if (i % 2 == 0) {
                service.port = 20000 + i;
            }
            services.registerService(service);
        }
    }

    // Each call makes a new manager over the same database, so services registered through one are
    // there for the next. Home must outlive them all.
    ServiceManager manager() const
    {
        return ServiceManager(*database, std::make_shared<ServiceProcessRunner>(), dir.path(),
                              QStringLiteral(VELMORA_LAUNCHCTL_PATH));
    }

    // Declared first and so destroyed last, after the database inside it is closed.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> database;
};

/** Runs the event loop until `done`, recording the longest gap between two turns of a 1 ms timer. */
qint64 spinMeasuringStall(const std::function<bool()>& done)
{
    // Work that holds the main thread delays the next timeout, and the delay shows in the gap: a
    // 30 ms block gives a reading of at least 30 ms. An idle loop still reads about the timer's
    // own interval, so the result is not zero at rest.
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    probe.start();
    // Ends the wait after two minutes even if the condition never holds.
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The condition can come true in a long turn after which the timer does not fire again; this
    // counts that last stretch.
    longest = std::max(longest, gap.nsecsElapsed());
    return longest;
}

void BM_ServicesListRefresh50(benchmark::State& state)
{
    Home home;
    QuietChange change;
    WindowVisibility visibility;
    visibility.set(true);
    NoPrompts prompts;
    WallClock clock;
    ServiceStore store(home.manager(), &change);
    ServicesView view(store, visibility, prompts, clock, &change);
    view.resize(900, 800);
    view.show();
    // The periodic refresh is stopped, so the only refreshes measured are those the loop starts.
    view.refreshTimer().stop();
    // Lets a refresh that is already under way finish first, so it cannot be taken for the first
    // measured one.
    spinMeasuringStall([&] { return !store.refreshing(); });
    view.sync();
    // With rows missing the figures would describe a smaller screen, so the benchmark reports an
    // error and leaves before its loop.
    if (view.findChildren<ServiceRowWidget*>().size() != serviceCount) {
        state.SkipWithError("the rows were not built");
        return;
    }
    qint64 worst = 0;
    for (auto _ : state) {
        bool published = false;
        // Connected before refresh() so that an early signal is not lost. Waiting for the signal
        // as well as for refreshing() to end ensures that a publication from this round was seen.
        QMetaObject::Connection watch =
            QObject::connect(&store, &ServiceStore::statusesChanged, [&] { published = true; });
        store.refresh();
        // Until the store published and the screen has drawn the rows from it.
        worst = std::max(worst, spinMeasuringStall([&] { return published && !store.refreshing(); }));
        // Counts toward the iteration's time but not toward the stall, which is read only while
        // the event loop turns.
        view.sync();
        // The lambda refers to a flag that ends with this iteration.
        QObject::disconnect(watch);
    }
    state.counters["max_main_thread_stall_ms"] = static_cast<double>(worst) / 1e6;
}
// Much of a refresh happens outside the main thread, so wall time is reported; the main thread's
// CPU time would leave that part out.
BENCHMARK(BM_ServicesListRefresh50)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ServicesRowsSync50(benchmark::State& state)
{
    Home home;
    QuietChange change;
    WindowVisibility visibility;
    visibility.set(true);
    NoPrompts prompts;
    WallClock clock;
    ServiceStore store(home.manager(), &change);
    ServicesView view(store, visibility, prompts, clock, &change);
    view.resize(900, 800);
    view.show();
    view.refreshTimer().stop();
    spinMeasuringStall([&] { return !store.refreshing(); });
    bool flip = false;
    for (auto _ : state) {
        // The main-thread half of a refresh: every row redrawn from the published lists.
        view.setSearchText(flip ? QString() : QStringLiteral(" "));
        flip = !flip;
        view.sync();
    }
}
// No iteration count is fixed, so the library may call the function several times while it looks
// for one, and each call builds its own Home.
BENCHMARK(BM_ServicesRowsSync50)->Unit(benchmark::kMicrosecond);

struct BigLog
{
    BigLog()
        : home()
    {
        service.id = ManagedService::newId();
        service.name = QStringLiteral("big");
        service.command = QStringLiteral("/bin/sleep 600");
        service.createdAt = QDateTime::currentDateTimeUtc();
        service.workingDirectory = home.dir.path();
        const ServiceManager services = home.manager();
        services.registerService(service);
        // The false must match the one passed to logs() in the read benchmark, so that the file
        // written is the one read.
        const QString path = services.outputPath(service, false);
        // Opening a file for writing does not create its folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray line = QByteArrayLiteral("2026-12-17T06:00:00 GET /api/items 200 12ms ユーザー\n");
        QByteArray chunk;
        // The chunk holds whole lines only. A line is 57 bytes in UTF-8, so 18,397 of them make
        // 1,048,629 bytes, and the loop below writes 100 such chunks, slightly more than bigLog.
        while (chunk.size() < 1024 * 1024) {
            chunk += line;
        }
        for (qint64 written = 0; written < bigLog; written += chunk.size()) {
            file.write(chunk);
        }
    }

    // Declared before service because the constructor takes the working directory and the manager
    // from it.
    Home home;
    ManagedService service;
};

void BM_LogTail100MiB_Read(benchmark::State& state)
{
    BigLog log;
    const ServiceManager services = log.home.manager();
    for (auto _ : state) {
        // Runs on the calling thread without dialog or event loop, which gives the cost of the
        // read alone to set beside the tick below.
        benchmark::DoNotOptimize(services.logs(log.service, false));
    }
}
BENCHMARK(BM_LogTail100MiB_Read)->Unit(benchmark::kMillisecond);

void BM_LogTail100MiB_Tick(benchmark::State& state)
{
    BigLog log;
    QuietChange change;
    WindowVisibility visibility;
    visibility.set(true);
    NoPrompts prompts;
    WallClock clock;
    ServiceStore store(log.home.manager(), &change);
    ServiceInspectorDialog inspector(store, visibility, clock, prompts, log.service, log.home.dir.path());
    inspector.show();
    // With the dialog's own timer stopped, ticks come only from the loop below.
    inspector.logTimer().stop();
    // Waits for a read begun while the dialog opened, so the first measured tick starts from rest.
    spinMeasuringStall([&] { return !inspector.model().readingLog(); });
    for (auto _ : state) {
        // One timer tick: the read on a worker, then the text handed to the viewer on the main thread.
        inspector.model().onLogTick();
        // Only the waiting matters here; the stall it returns is not used.
        spinMeasuringStall([&] { return !inspector.model().readingLog(); });
    }
}
BENCHMARK(BM_LogTail100MiB_Tick)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    // Replaces any value from the environment, and comes before QApplication because Qt picks its
    // platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each benchmark keeps its widgets in local variables, so they are gone before the application
    // object is destroyed.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

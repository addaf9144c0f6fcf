// The whole application with its main window open over a large home: JOBS jobs (default 1,000) and RUNS runs
// (default 1,000,000) spread over the last 28 days, seeded with SQL by a child process (this program with
// --populate) so what is measured is the application's own. Offscreen unless QT_QPA_PLATFORM says otherwise
// (bench/mainwindow/idle-window.sh runs it on Xvfb with openbox). Each figure is printed beside its goal;
// bench/mainwindow/open-window.sh runs the sizes and the empty database the ratios are taken against.
//
//   first paint        start of the application until the main window's first paint
//   minute open        CPU time of the whole process (all threads) for one minute's work of an open window:
//                      two history refreshes and six clock ticks, each waited for; "closed" the same with the
//                      window closed
//   history stall      the longest the main thread is busy in one go while a refresh reads and publishes,
//                      after a few new runs, and after a prune (which reads all again)
//   dashboard          main-thread time of the overview's recompute after a refresh
//   memory             resident memory with the window open and settled, and the process's peak
//   idle               real minutes of an application left alone with its window on the overview (the pane
//                      it opens on), on the all-jobs list (chosen at once, or after the overview has shown
//                      the start's history), or closed: the CPU time of the whole process per
//                      minute, and its resident and peak memory at the end. Run one idle benchmark per
//                      process: the peak is the process's.
//
// Usage: velmora_open_window_bench [--jobs=N] [--runs=N] [--every-minute=N] [--home=DIR] [--minutes=N]
//                                  [--settle=SECONDS] [benchmark options]
//   --every-minute   that many of the jobs (active, running `true`) are due every minute, so real runs land
//                    while an idle benchmark measures
//   --home           a home seeded before (`--populate DIR/db` with the same sizes) instead of a new one
//   --minutes        how many real minutes an idle benchmark measures (default 1), after --settle seconds
//                    (default 20) for the start's history read and its recomputes to finish

#include "app/Application.h"
#include "platform/MemoryRelease.h"
#include "platform/linux/DBusDatabaseChangeSignal.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/settings/SettingsFile.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "storage/sql/Connection.h"
#include "support/QuietPlatform.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/tray/SystemTrayStatusItem.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <sys/resource.h>

namespace velmora {
namespace {

using bench::SilentNotifier;

int g_jobs = 1000;
qint64 g_runs = 1000000;
int g_everyMinute = 0;
QString g_home;
int g_idleMinutes = 1;
int g_settleSeconds = 20;

int populate(const QString& folder)
{
    DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    if (!setup.service) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
        return 1;
    }
    // Daily minutes 12 to 22 hours from now: no job runs while the benchmark measures. Job and run ids are
    // upper-case UUIDs, the application's own form, so the history holds them as it would.
    const QTime now = QTime::currentTime();
    const int base = now.hour() * 60 + now.minute() + 12 * 60;
    const QString jobs = QString::number(g_jobs);
    const QString runs = QString::number(g_runs);
    const QString minute = QStringLiteral("((") + QString::number(base) + QStringLiteral(" + i % 600) % 1440)");
    const QString everyMinute = QString::number(g_everyMinute);
    if (g_jobs <= 0) {
        return 0; // the empty database: migrated, nothing in it
    }
    // One statement each: a write per row would only measure the file's syncs.
    setup.service->writer().write([&](Connection& c) {
        c.execute(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + jobs
                  + u" - 1)\n"
                    u"INSERT INTO jobs (id, name, schedule, command, isActive, executionPermission, createdAt, "
                    u"updatedAt)\n"
                    u"SELECT printf('%08X-0000-4000-8000-%012X', i, i), printf('job %05d', i), CASE WHEN i < "
                  + everyMinute + u" THEN '* * * * *' ELSE printf('%d %d * * *', " + minute + u" % 60, " + minute
                  + u" / 60) END, 'true', i < " + everyMinute
                  + u" OR i % 5 != 0, 'unrestricted', strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days'), "
                    u"strftime('%Y-%m-%d %H:%M:%f', 'now', '-60 days') FROM n");
        if (g_runs > 0) {
            // Spread evenly over the last 28 days, a few seconds to a minute each, every ninth failed.
            c.execute(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + runs
                      + u" - 1),\n"
                        u"r(i, job, at) AS (SELECT i, i % " + jobs + u", 60 + (i * 2419200) / " + runs
                      + u" FROM n)\n"
                        u"INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, "
                        u"trigger)\n"
                        u"SELECT printf('%08X-0000-4000-9000-%012X', i, i), printf('%08X-0000-4000-8000-%012X', job, "
                        u"job), strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', at)), "
                        u"strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', at - 1 - i % 40)), "
                        u"i % 9 = 0, 'ok', '', 'scheduled' FROM r");
        }
    });
    return 0;
}

/** A home with the filled database, shared by the benchmarks. */
struct Home
{
    Home()
        : dir(g_home.isEmpty() ? QString() : g_home)
    {
        if (g_home.isEmpty() ? !dir.isValid() : !QDir(g_home).exists(QStringLiteral("db"))) {
            std::fprintf(stderr, "no home folder (seed one with --populate DIR/db)\n");
            std::abort();
        }
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        if (!g_home.isEmpty()) {
            return;
        }
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        const int code = QProcess::execute(QCoreApplication::applicationFilePath(),
                                           {QStringLiteral("--populate"), dir.filePath(QStringLiteral("db")),
                                            QStringLiteral("--jobs=%1").arg(g_jobs),
                                            QStringLiteral("--runs=%1").arg(g_runs),
                                            QStringLiteral("--every-minute=%1").arg(g_everyMinute)});
        if (code != 0) {
            std::fprintf(stderr, "filling the database failed (%d)\n", code);
            std::abort();
        }
    }

    /** A given home stays; a new one goes with the process. */
    struct Folder
    {
        explicit Folder(const QString& given)
            : m_given(given)
        {
            if (m_given.isEmpty()) {
                m_temporary.emplace();
            }
        }
        bool isValid() const { return m_temporary ? m_temporary->isValid() : true; }
        QString path() const { return m_temporary ? m_temporary->path() : m_given; }
        QString filePath(const QString& name) const { return QDir(path()).filePath(name); }

    private:
        QString m_given;
        std::optional<QTemporaryDir> m_temporary;
    };

    Folder dir;
};

Home& home()
{
    static Home instance;
    return instance;
}

qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
        + (double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Waits for events (or 2 ms) rather than spinning: the CPU figures are the application's alone.
        QEventLoop wait;
        QTimer::singleShot(2, &wait, &QEventLoop::quit);
        wait.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle(int ms)
{
    spinUntil([] { return false; }, ms);
}

/** Notes the first paint of the window it watches. */
class PaintWatch final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted && qobject_cast<MainWindow*>(watched)) {
            painted = true;
            elapsedMs = double(clock.nsecsElapsed()) / 1e6;
            cpuMs = threadCpuMs() - startCpu;
        }
        return QObject::eventFilter(watched, event);
    }

    QElapsedTimer clock;
    double startCpu = 0;
    bool painted = false;
    double elapsedMs = 0;
    double cpuMs = 0;
};

/** How many applications this process has started; the idle benchmarks want to be the first. */
int g_appsStarted = 0;

/** Everything main() builds, with the database opened as part of the start-up. */
struct RunningApp
{
    explicit RunningApp(PaintWatch* watch = nullptr)
        : started(++g_appsStarted)
        , database(DatabaseService::openInFolder(home().dir.filePath(QStringLiteral("db"))))
        , settingsFile(home().dir.filePath(QStringLiteral("config/Velmora/settings.json")))
        , loginItem(QStringLiteral("/usr/bin/velmora"), home().dir.filePath(QStringLiteral("velmora.desktop")))
    {
        if (!database.service) {
            std::abort();
        }
        application = std::make_unique<Application>(ApplicationLayers{
            .clock = clock,
            .database = *database.service,
            .settingsFile = settingsFile,
            .statusItem = statusItem,
            .notifications = notifications,
            .databaseChange = databaseChange,
            .notifier = notifier,
            .loginItem = loginItem,
            .wakeMonitor = nullptr,
            .singleInstance = nullptr,
            .releaseServer = QUrl(QStringLiteral("http://127.0.0.1:1")),
            .launchctlPath = QString(),
            .homePath = home().dir.path(),
            .schedulerTimer = nullptr,
        });
        if (watch) {
            qApp->installEventFilter(watch);
        }
        application->start();
        if (!spinUntil([&] { return application->mainWindow() != nullptr; }, 60000)) {
            std::fprintf(stderr, "the window never came\n");
            std::abort();
        }
        if (watch) {
            spinUntil([&] { return watch->painted; }, 60000);
            qApp->removeEventFilter(watch);
        }
        root = application->mainWindow()->findChild<MainWindowView*>();
        if (!root) {
            std::abort();
        }
    }

    /** Waits for the history in flight, if any, and the recompute after it. */
    void waitForHistory()
    {
        application->runHistory().waitForReads();
        settle(50);
    }

    int started;
    SystemClock clock;
    DatabaseService::Setup database;
    SettingsFile settingsFile;
    SystemTrayStatusItem statusItem;
    AppNotifications notifications;
    DBusDatabaseChangeSignal databaseChange;
    SilentNotifier notifier;
    XdgAutostartLoginItem loginItem;
    std::unique_ptr<Application> application;
    MainWindowView* root = nullptr;
};

/** The longest run of main-thread work without a turn of the event loop, while `work` goes on. */
struct StallMeter
{
    double longestWallMs = 0;
    double longestCpuMs = 0;

    void measure(const std::function<void()>& start, const std::function<bool()>& done)
    {
        QElapsedTimer sinceBeat;
        double beatCpu = 0;
        const auto beat = [&] {
            const double cpu = threadCpuMs();
            longestWallMs = std::max(longestWallMs, double(sinceBeat.nsecsElapsed()) / 1e6);
            longestCpuMs = std::max(longestCpuMs, cpu - beatCpu);
            sinceBeat.restart();
            beatCpu = cpu;
        };
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, beat);
        heartbeat.start();
        sinceBeat.start();
        beatCpu = threadCpuMs();
        start();
        beat();
        spinUntil(done, 120000);
        // What follows the publication (the recomputes) is part of it.
        QCoreApplication::processEvents();
        beat();
        QCoreApplication::processEvents();
        beat();
        heartbeat.stop();
    }
};

void report(benchmark::State& state, const char* name, double value, double goal)
{
    state.counters[name] = value;
    state.counters[std::string(name) + "_goal"] = goal;
}

/** The open window's CPU and memory goals are set for a home of 1,000 jobs; other sizes show the figure alone. */
void reportAtGoalSize(benchmark::State& state, const char* name, double value, double goal)
{
    if (g_jobs == 1000) {
        report(state, name, value, goal);
    } else {
        state.counters[name] = value;
    }
}

/** Runs with no window shown yet measure the start itself. */
void BM_FirstPaint(benchmark::State& state)
{
    home();
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        PaintWatch watch;
        watch.clock.start();
        watch.startCpu = threadCpuMs();
        {
            RunningApp app(&watch);
            state.SetIterationTime(watch.elapsedMs / 1e3);
            wall += watch.elapsedMs;
            cpu += watch.cpuMs;
            app.waitForHistory();
            state.PauseTiming();
        }
        settle(100);
        state.ResumeTiming();
    }
    state.counters["first_paint_ms"] = wall / double(state.iterations());
    state.counters["first_paint_main_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

struct Open
{
    Open()
    {
        app.root->setSidebarItem(SidebarItem::AllJobs);
        app.root->flush();
        app.waitForHistory();
        settle(MainWindowView::memoryReleaseDelayMs + 1000);
    }
    RunningApp app;
};

Open& open()
{
    static Open* instance = new Open; // kept to the end: its widgets go with the process
    return *instance;
}

/** One minute's timer work of an open window (or a closed one), every read waited for. */
double minuteCpuMs(RunningApp& app)
{
    const double before = processCpuMs();
    for (int tick = 0; tick < 6; ++tick) {
        if (tick % 3 == 0) {
            app.root->onLogRefreshTick();
        }
        app.root->onClockTick(app.clock.now());
        app.waitForHistory();
    }
    return processCpuMs() - before;
}

void BM_MinuteWindowOpen(benchmark::State& state)
{
    home();
    Open& o = open();
    double total = 0;
    for (auto _ : state) {
        total += minuteCpuMs(o.app);
    }
    reportAtGoalSize(state, "cpu_s_per_min", total / double(state.iterations()) / 1e3,
                     g_runs >= 1000000 ? 0.5 : 0.2);
    settle(MainWindowView::memoryReleaseDelayMs + 1000);
    reportAtGoalSize(state, "rss_MiB", double(statusKiB("VmRSS")) / 1024.0, 150);
    reportAtGoalSize(state, "peak_rss_MiB", double(statusKiB("VmHWM")) / 1024.0, 150);
}
BENCHMARK(BM_MinuteWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HistoryRefreshStall(benchmark::State& state)
{
    home();
    Open& o = open();
    MainWindowView* root = o.app.root;
    DatabaseService& database = *o.app.database.service;
    const QString job = root->jobStore().jobs().first().id;
    StallMeter meter;
    for (auto _ : state) {
        // Ten new runs, as a busy minute would bring.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 10; ++i) {
            ExecutionLog log;
            log.id = ExecutionLog::newId();
            log.jobId = job;
            log.startedAt = now.addSecs(-5);
            log.finishedAt = now;
            log.exitCode = i % 3 == 0 ? 1 : 0;
            log.trigger = ExecutionLog::ExecutionTrigger::Manual;
            database.saveLog(log);
        }
        bool published = false;
        bool renewed = false;
        const QMetaObject::Connection done =
            QObject::connect(root, &MainWindowView::logsByJobChanged, [&] { published = true; });
        // The list evaluated over the new history lands later: its hand-over is part of the refresh.
        const QMetaObject::Connection shown =
            QObject::connect(root, &MainWindowView::modelChanged, [&] { renewed = published; });
        meter.measure([&] { root->refreshLogs(); }, [&] { return renewed; });
        QObject::disconnect(done);
        QObject::disconnect(shown);
    }
    report(state, "stall_ms", meter.longestWallMs, 16);
    state.counters["stall_main_cpu_ms"] = meter.longestCpuMs;
}
BENCHMARK(BM_HistoryRefreshStall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HistoryReadAllStall(benchmark::State& state)
{
    home();
    Open& o = open();
    MainWindowView* root = o.app.root;
    StallMeter meter;
    for (auto _ : state) {
        // Hidden and shown again: the history is read whole.
        bool published = false;
        o.app.application->windowVisibility().set(false);
        settle(20);
        bool renewed = false;
        const QMetaObject::Connection done =
            QObject::connect(root, &MainWindowView::logsByJobChanged, [&] { published = true; });
        const QMetaObject::Connection shown = QObject::connect(
            root, &MainWindowView::modelChanged, [&] { renewed = published && !root->logsByJob().isEmpty(); });
        meter.measure([&] { o.app.application->windowVisibility().set(true); }, [&] { return renewed; });
        QObject::disconnect(done);
        QObject::disconnect(shown);
    }
    report(state, "stall_ms", meter.longestWallMs, 16);
    state.counters["stall_main_cpu_ms"] = meter.longestCpuMs;
}
BENCHMARK(BM_HistoryReadAllStall)->Unit(benchmark::kMillisecond)->Iterations(3);

// The overview shown, then a refresh: the main thread's share of the dashboard's recompute.
void BM_DashboardRecompute(benchmark::State& state)
{
    home();
    Open& o = open();
    MainWindowView* root = o.app.root;
    root->setSidebarItem(SidebarItem::Overview);
    root->flush();
    o.app.waitForHistory();
    StallMeter meter;
    for (auto _ : state) {
        // Whatever of it runs later on the main thread is caught within the second.
        QElapsedTimer since;
        meter.measure(
            [&] {
                since.start();
                root->onClockTick(root->clockTick().addSecs(10));
            },
            [&] { return since.elapsed() >= 1000; });
    }
    report(state, "main_thread_ms", meter.longestWallMs, 16);
    state.counters["main_thread_cpu_ms"] = meter.longestCpuMs;
    root->setSidebarItem(SidebarItem::AllJobs);
    root->flush();
}
BENCHMARK(BM_DashboardRecompute)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MinuteWindowClosed(benchmark::State& state)
{
    home();
    Open& o = open();
    o.app.application->windowVisibility().set(false);
    settle(MainWindowView::memoryReleaseDelayMs + 1000);
    double total = 0;
    for (auto _ : state) {
        total += minuteCpuMs(o.app);
    }
    report(state, "cpu_s_per_min", total / double(state.iterations()) / 1e3, 0.2);
    o.app.application->windowVisibility().set(true);
    o.app.waitForHistory();
}
BENCHMARK(BM_MinuteWindowClosed)->Unit(benchmark::kMillisecond)->Iterations(3);

/** Runs the event loop for `ms`, waking for nothing but the application's own events (and once a second). */
void idleFor(qint64 ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(1000, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

enum class IdlePane { Overview, AllJobs, OverviewThenAllJobs, Closed };

/**
 * The application started and left alone for real minutes, its window on `pane`: what its own timers, the
 * scheduler's runs and the history refreshes cost. The list is chosen either as soon as the window exists,
 * before the overview has had any history to show, or once the overview has shown the start's history, as a
 * user who looked at it first; the window is closed once the start's history read has landed.
 */
void idleMinutes(benchmark::State& state, IdlePane pane)
{
    home();
    if (g_appsStarted > 0) {
        // Another application's timers would run beside it, and the peak memory is the process's.
        state.SkipWithError("run each idle benchmark in a process of its own (--benchmark_filter=Idle...)");
        return;
    }
    auto* app = new RunningApp; // kept to the end: its widgets go with the process
    if (pane == IdlePane::AllJobs) {
        app->root->setSidebarItem(SidebarItem::AllJobs);
        app->root->flush();
    }
    idleFor(qint64(g_settleSeconds) * 500);
    app->application->runHistory().waitForReads();
    if (pane == IdlePane::OverviewThenAllJobs) {
        idleFor(qint64(g_settleSeconds) * 500);
        app->root->setSidebarItem(SidebarItem::AllJobs);
        app->root->flush();
    }
    if (pane == IdlePane::Closed) {
        app->application->mainWindow()->close();
    }
    idleFor(qint64(g_settleSeconds) * 500 + MainWindowView::memoryReleaseDelayMs);

    int historyChanges = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&app->application->runHistory(), &RunHistoryStore::changed, [&] { ++historyChanges; });
    double cpuMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double before = processCpuMs();
        idleFor(qint64(g_idleMinutes) * 60000);
        cpuMs += processCpuMs() - before;
        wallMs += double(wall.nsecsElapsed()) / 1e6;
    }
    QObject::disconnect(counting);
    const double minutes = wallMs / 60000.0;
    const double cpuPerMinute = cpuMs / 1e3 / minutes;
    // The CPU goal is set for the 1,000-job home and for a home whose job runs every minute.
    const bool cpuGoal = g_jobs == 1000 || g_everyMinute > 0;
    if (pane == IdlePane::Closed) {
        reportAtGoalSize(state, "cpu_s_per_min", cpuPerMinute, 0.2);
    } else if (cpuGoal) {
        report(state, "cpu_s_per_min", cpuPerMinute, 0.5);
    } else {
        state.counters["cpu_s_per_min"] = cpuPerMinute;
    }
    reportAtGoalSize(state, "rss_MiB", double(statusKiB("VmRSS")) / 1024.0, 150);
    reportAtGoalSize(state, "peak_rss_MiB", double(statusKiB("VmHWM")) / 1024.0, 150);
    state.counters["measured_min"] = minutes;
    state.counters["history_changes_per_min"] = double(historyChanges) / minutes;
}

void BM_IdleOverview(benchmark::State& state)
{
    idleMinutes(state, IdlePane::Overview);
}
BENCHMARK(BM_IdleOverview)->Unit(benchmark::kSecond)->Iterations(1);

void BM_IdleAllJobs(benchmark::State& state)
{
    idleMinutes(state, IdlePane::AllJobs);
}
BENCHMARK(BM_IdleAllJobs)->Unit(benchmark::kSecond)->Iterations(1);

void BM_IdleAllJobsAfterOverview(benchmark::State& state)
{
    idleMinutes(state, IdlePane::OverviewThenAllJobs);
}
BENCHMARK(BM_IdleAllJobsAfterOverview)->Unit(benchmark::kSecond)->Iterations(1);

void BM_IdleClosed(benchmark::State& state)
{
    idleMinutes(state, IdlePane::Closed);
}
BENCHMARK(BM_IdleClosed)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    // Our own options go before the benchmark library sees the rest.
    int kept = 1;
    bool populate = false;
    QString folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--jobs=", 7) == 0) {
            velmora::g_jobs = std::atoi(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            velmora::g_runs = std::atoll(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--every-minute=", 15) == 0) {
            velmora::g_everyMinute = std::atoi(argv[i] + 15);
        } else if (std::strncmp(argv[i], "--home=", 7) == 0) {
            velmora::g_home = QString::fromLocal8Bit(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--minutes=", 10) == 0) {
            velmora::g_idleMinutes = std::max(1, std::atoi(argv[i] + 10));
        } else if (std::strncmp(argv[i], "--settle=", 9) == 0) {
            velmora::g_settleSeconds = std::max(0, std::atoi(argv[i] + 9));
        } else if (std::strcmp(argv[i], "--populate") == 0 && i + 1 < argc) {
            populate = true;
            folder = QString::fromLocal8Bit(argv[++i]);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (populate) {
        QCoreApplication app(argc, argv);
        return velmora::populate(folder);
    }
    velmora::configureMemoryRelease(); // as the application's own main() does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::printf("jobs %d (%d due every minute), runs %lld, platform %s\n", velmora::g_jobs, velmora::g_everyMinute,
                static_cast<long long>(velmora::g_runs), qPrintable(QGuiApplication::platformName()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0); // the open window's widgets and stores go with the process
}

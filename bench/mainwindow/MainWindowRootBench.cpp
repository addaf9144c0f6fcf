// The main window's root over a large home: 1,000 jobs, 200 Codex automations and 100,000 runs in the
// last 14 days, on a real database. Measures one search keystroke until the list model is renewed, and
// the longest stall of the main thread while a history fetch runs and publishes (goal: 16 ms each).

#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunning.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "storage/sql/Connection.h"
#include "storage/sql/Statement.h"
#include "support/QuietPlatform.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace velmora {
namespace {

using bench::WallClock;
using bench::SilentNotifier;
using bench::NoLoginItem;
using bench::NoLaunchctl;
using bench::NoRoutineAPI;

constexpr int jobCount = 1000;
constexpr int automationCount = 200;
constexpr int runCount = 100000;

QList<CodexAutomation> automations()
{
    QList<CodexAutomation> list;
    for (int i = 0; i < automationCount; ++i) {
        CodexAutomation automation;
        automation.id = QStringLiteral("automation-%1").arg(i);
        automation.name = QStringLiteral("Codex review %1").arg(i);
        automation.status = i % 5 == 0 ? QStringLiteral("PAUSED") : QStringLiteral("ACTIVE");
        automation.rrule = QStringLiteral("FREQ=DAILY;BYHOUR=%1;BYMINUTE=%2").arg(i % 24).arg(i % 60);
        automation.cwds = {QStringLiteral("/home/user/src/project-%1").arg(i)};
        list.append(automation);
    }
    return list;
}

/** Runs the event loop until `done` holds. */
void spin(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

/** The filled database, the real stores and a shown root, shared by the benchmarks. */
struct Fixture
{
    Fixture()
        : settingsFile(dir.filePath(QStringLiteral("settings.json")))
        , notifications(notifier)
    {
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.filePath(QStringLiteral("db")));
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        database = std::move(setup.service);
        populate();
        settings = std::make_unique<SettingsStore>(settingsFile, loginItem, clock,
                                                   SettingsStore::runDatabase(*database));
        jobs = std::make_unique<JobStore>(*database, clock, notifications, nullptr);
        history = std::make_unique<RunHistoryStore>(RunHistoryStore::reads(*database));
        spin([&] { return jobs->jobs().size() == jobCount; });
        MainWindowView::Dependencies dependencies{
            clock,
            toasts,
            *history,
            [this] {
                return std::make_unique<CodexAutomationStore>(clock, [](const QString&, const QDateTime&, const QTimeZone&) {
                    return CodexAutomationStore::LoadResult{automations(), std::nullopt};
                });
            },
            [this] {
                return std::make_unique<ServiceStore>(
                    ServiceManager(*database, std::make_shared<NoLaunchctl>(), dir.path(),
                                   dir.filePath(QStringLiteral("launchctl"))),
                    nullptr);
            },
            [this] { return std::make_unique<ClaudeRoutineStore>(routineAPI, settingsFile); },
            {},
        };
        view = std::make_unique<MainWindowView>(*jobs, *settings, visibility, appNotifications,
                                                std::move(dependencies));
        view->resize(1200, 800);
        view->show();
        visibility.set(true);
        spin([&] { return view->logsByJob().size() >= jobCount / 2 && view->automationStore() &&
                          view->automationStore()->automations().size() == automationCount; });
        view->setSidebarItem(SidebarItem::AllJobs);
        view->flush();
    }

    void populate()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QStringList ids;
        for (int i = 0; i < jobCount; ++i) {
            const CronJob job = CronJob::create(
                CronJob::newId(), QStringLiteral("Nightly report %1").arg(i), QStringLiteral("%1 %2 * * *").arg(i % 60).arg(i % 24),
                QStringLiteral("/usr/local/bin/report --id %1").arg(i), i % 7 != 0, CronJob::JobType::Command,
                std::nullopt, std::nullopt, CronJob::ExecutionPermission::Unrestricted, now);
            database->saveJob(job);
            ids << job.id;
        }
        database->writer().write([&](Connection& connection) {
            Statement insert = connection.prepare(QStringLiteral(
                "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
                "VALUES (?, ?, ?, ?, ?, 'output', '', 'scheduled')"));
            for (int i = 0; i < runCount; ++i) {
                // Spread over the last thirteen days.
                const QDateTime started = now.addSecs(-qint64(i) * 11);
                insert.reset();
                insert.bind(1, ExecutionLog::newId())
                    .bind(2, ids[i % jobCount])
                    .bind(3, started)
                    .bind(4, started.addSecs(2))
                    .bind(5, qint64(i % 9 == 0 ? 1 : 0));
                insert.step();
            }
        });
    }

    QTemporaryDir dir;
    WallClock clock;
    SettingsFile settingsFile;
    NoLoginItem loginItem;
    SilentNotifier notifier;
    NotificationService notifications;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<JobStore> jobs;
    std::unique_ptr<RunHistoryStore> history;
    WindowVisibility visibility;
    AppNotifications appNotifications;
    ToastCenter toasts;
    NoRoutineAPI routineAPI;
    std::unique_ptr<MainWindowView> view;
};

/** Made on first use and destroyed by main while the application object still exists: its widgets and
 *  stores must not outlive it, as a function-local static would. */
std::unique_ptr<Fixture>& fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

Fixture& fixture()
{
    if (!fixtureSlot()) {
        fixtureSlot() = std::make_unique<Fixture>();
    }
    return *fixtureSlot();
}

// One keystroke in the search field until the root's list model is renewed and announced.
void BM_RootSearchKeystroke(benchmark::State& state)
{
    Fixture& f = fixture();
    const QStringList texts{QStringLiteral("n"), QStringLiteral("ni"), QStringLiteral("nig"), QStringLiteral("night"),
                            QStringLiteral("nightly report 4"), QString()};
    qsizetype i = 0;
    for (auto _ : state) {
        f.view->setSearchText(texts[i++ % texts.size()]);
        f.view->flush();
        benchmark::DoNotOptimize(f.view->model().filteredItems.size());
    }
}
BENCHMARK(BM_RootSearchKeystroke)->Unit(benchmark::kMillisecond);

/** CPU time the calling thread has used, in milliseconds: unlike wall time, it does not grow while the thread
 *  waits for a core on a loaded machine. */
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A history fetch from start to publication, with a 1 ms heartbeat on the main thread. The longest gap between
// two heartbeats is the longest the main thread was unavailable in one go: "wall" counts the time it waited for
// a core as well, "cpu" only the main thread's own work in that gap.
void BM_HistoryFetchMainThreadStall(benchmark::State& state)
{
    Fixture& f = fixture();
    double worstWallMs = 0;
    double worstCpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer sinceBeat;
        double beatCpu = 0;
        double longestWall = 0;
        double longestCpu = 0;
        const auto beat = [&] {
            const double cpu = threadCpuMs();
            longestWall = std::max(longestWall, sinceBeat.nsecsElapsed() / 1e6);
            longestCpu = std::max(longestCpu, cpu - beatCpu);
            sinceBeat.restart();
            beatCpu = cpu;
        };
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, beat);
        bool published = false;
        const QMetaObject::Connection done =
            QObject::connect(f.view.get(), &MainWindowView::logsByJobChanged, [&] { published = true; });
        heartbeat.start();
        sinceBeat.start();
        beatCpu = threadCpuMs();
        f.view->refreshLogs();
        spin([&] { return published; });
        QObject::disconnect(done);
        // The recompute that follows the publication is part of it.
        QCoreApplication::processEvents();
        beat();
        heartbeat.stop();
        worstWallMs = std::max(worstWallMs, longestWall);
        worstCpuMs = std::max(worstCpuMs, longestCpu);
    }
    state.counters["max_main_thread_stall_ms"] = worstWallMs;
    state.counters["max_main_thread_busy_cpu_ms"] = worstCpuMs;
}
BENCHMARK(BM_HistoryFetchMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    velmora::fixtureSlot().reset();
    return 0;
}

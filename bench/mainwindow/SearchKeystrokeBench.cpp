// One search keystroke in the main window at 10,000 jobs (100,000 runs in the last 14 days), offscreen: from
// the text reaching the root until the renewed list has painted, with the real stores over a database filled
// by SQL. Reports the wall time until then, the main thread's CPU time per keystroke and its longest single
// pass, beside the goal of one frame (16 ms); the first search after the list is built is reported apart.

#include "platform/Clock.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "platform/Workspace.h"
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
#include "support/QuietPlatform.h"
#include "ui/joblist/JobListPane.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace velmora {
namespace {

using bench::WallClock;
using bench::SilentNotifier;
using bench::NoLoginItem;
using bench::NoLaunchctl;
using bench::NoRoutineAPI;

using namespace Qt::StringLiterals;

// The fixture also waits on this number: it goes on only once the store lists this many jobs and
// the history has logs for this many.
constexpr int jobCount = 10000;
// Run i belongs to job i % jobCount, so 100,000 runs give each job 10. Below jobCount some jobs
// would have no run, and the fixture's wait for logs of every job could not be met. At 11 seconds
// apart the oldest run is 99,999 * 11 s old, about 12.7 days.
constexpr int runCount = 100000;
// Only reported as a counter next to the results; no measurement is compared with it.
constexpr double goalMs = 16;

/** The list asks the desktop nothing while typing. */
class NoDesktop final : public Workspace
{
public:
    bool openUrl(const QUrl&) override { return false; }
    bool openFile(const QString&) override { return false; }
    bool openFolder(const QString&) override { return false; }
    bool revealFile(const QString&) override { return false; }
    bool hasSchemeHandler(const QString&) override { return false; }
};

// The condition is tested before the first turn, so one that already holds costs nothing. After
// 120 seconds the function returns as well, and the caller is not told which of the two ended the
// wait.
void spin(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Counts the calling thread only: work done on other threads and time spent asleep do not appear.
// Two readings must therefore come from the same thread for their difference to mean anything.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/**
 * Jobs named in English and Japanese, every seventh paused, at minutes no job reaches while the benchmark
 * runs (the next day's), and their runs spread over the last 13 days: each table filled by one statement.
 */
void populate(DatabaseService& database)
{
    // The recursive step adds 1 to rows below this bound, so the numbers run from 0 to 9,999,
    // which makes exactly jobCount rows.
    const QString lastJob = QString::number(jobCount - 1);
    const QString lastRun = QString::number(runCount - 1);
    const QString jobs = QString::number(jobCount);
    database.writer().write([&](Connection& connection) {
        // Everything about a job follows from its number. Job 125 becomes "Sync Photos 125" (125 %
        // 3 is 2), is active (125 % 7 is 6), has the schedule "5 2 1 1 *" and, as a multiple of 5,
        // is a claudePrompt job with a prompt. Other jobs leave the prompt null.
        connection.execute(
            u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "_s + lastJob + u") "
            "INSERT INTO jobs (id, name, schedule, command, isActive, createdAt, updatedAt, jobType, prompt) "
            "SELECT printf('%08X-0000-4000-8000-%012X', i, i), "
            "  CASE i % 3 WHEN 0 THEN printf('Nightly report %d', i) "
            "             WHEN 1 THEN printf('毎朝のバックアップ %d', i) ELSE printf('Sync Photos %d', i) END, "
            "  printf('%d %d 1 1 *', i % 60, (i / 60) % 24), "
            "  printf('/usr/local/bin/report --id %d --out ~/reports', i), "
            "  i % 7 != 0, strftime('%Y-%m-%d %H:%M:%f', 'now'), strftime('%Y-%m-%d %H:%M:%f', 'now'), "
            "  CASE WHEN i % 5 = 0 THEN 'claudePrompt' ELSE 'command' END, "
            "  CASE WHEN i % 5 = 0 THEN printf('週次の要約を書いて %d', i) END "
            "FROM n"_s);
        // The jobId must be printed exactly as the job ids above, or the runs would belong to no
        // job: run 10,003 gets the id of job 3. Run 9 started 99 seconds ago, finished 97 seconds
        // ago and, as a multiple of 9, has exit code 1.
        connection.execute(
            u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "_s + lastRun + u") "
            "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
            "SELECT printf('%08X-0000-4000-9000-%012X', i, i), "
            "  printf('%08X-0000-4000-8000-%012X', i % "_s + jobs + u", i % "_s + jobs + u"), "
            "  strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', i * 11)), "
            "  strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', i * 11 - 2)), "
            "  CASE WHEN i % 9 = 0 THEN 1 ELSE 0 END, 'output', '', 'scheduled' "
            "FROM n"_s);
    });
}

// Construction runs in a fixed order: database, rows, stores, view, then event loop turns until
// jobs and logs are loaded. The view's factories capture this, so the object must stay at one
// address; it is held by pointer and not moved.
struct Fixture
{
    Fixture()
        : settingsFile(dir.filePath(QStringLiteral("settings.json")))
        , notifications(notifier)
    {
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.filePath(QStringLiteral("db")));
        // Without a database nothing below can run, so the process ends here with the reason on
        // stderr.
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        database = std::move(setup.service);
        // The rows go in before any store exists, so whatever a store reads at its start already
        // finds them.
        populate(*database);
        settings = std::make_unique<SettingsStore>(settingsFile, loginItem, clock,
                                                   SettingsStore::runDatabase(*database));
        jobs = std::make_unique<JobStore>(*database, clock, notifications, nullptr);
        history = std::make_unique<RunHistoryStore>(RunHistoryStore::reads(*database));
        // The constructor may return before the jobs are there, so events are handled until the
        // store holds all of them.
        spin([&] { return jobs->jobs().size() == jobCount; });
        MainWindowView::Dependencies dependencies{
            clock,
            toasts,
            *history,
            [this] {
                // The loader answers with an empty result, so no automation is read from the
                // machine.
                return std::make_unique<CodexAutomationStore>(
                    clock, [](const QString&, const QDateTime&, const QTimeZone&) {
                        return CodexAutomationStore::LoadResult{{}, std::nullopt};
                    });
            },
            [this] {
                // NoLaunchctl stands in for the process runner, and the program path points into
                // the temporary folder, so the installed launchctl is not addressed.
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
        // The pane is installed before the first show, so the window is laid out with its list in
        // place.
        JobListPane::install(*view, clock, desktop);
        view->resize(1200, 800);
        view->show();
        visibility.set(true);
        // Each job has 10 runs, so the map has one entry per job once the history has arrived.
        spin([&] { return view->logsByJob().size() == jobCount; });
        view->setSidebarItem(SidebarItem::AllJobs);
        // The work left over from loading and from choosing the sidebar item is handled here;
        // otherwise the first keystroke would be charged for it.
        view->flush();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the order matters: the view goes first, while the
    // stores and services it was given still exist, then the stores, then the database, and the
    // folder with the files last. The folder also has to precede settingsFile, whose path comes
    // from it.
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
    NoDesktop desktop;
    std::unique_ptr<MainWindowView> view;
};

/** Made on first use and destroyed by main while the application object still exists. */
std::unique_ptr<Fixture>& fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

// Later calls get the same window and database, so the costly filling happens once per process.
Fixture& fixture()
{
    if (!fixtureSlot()) {
        fixtureSlot() = std::make_unique<Fixture>();
    }
    return *fixtureSlot();
}

// Typing "nightly 4", deleting it again and typing Japanese, one character a keystroke: each time the root
// takes the text, renews its model and the list, and the event loop paints.
void BM_SearchKeystrokeAtTenThousandJobs(benchmark::State& state)
{
    // Fetched before the loop, so building the window is not part of any keystroke's time.
    Fixture& f = fixture();
    QStringList texts;
    for (const QString& typed : {QStringLiteral("nightly 4"), QStringLiteral("バックアップ 7")}) {
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            texts.append(typed.left(n));
        }
        // Deleting goes down to the empty text, so "nightly 4" yields 9 texts going up and 9 going
        // down. Each text differs from the one before it, also where the list starts over, because
        // it ends empty and begins with "n".
        for (qsizetype n = typed.size() - 1; n >= 0; --n) {
            texts.append(typed.left(n));
        }
    }
    qsizetype next = 0;
    double firstWallMs = -1;
    double firstCpuMs = -1;
    double worstWallMs = 0;
    double worstCpuMs = 0;
    double worstPassMs = 0;
    double totalCpuMs = 0;
    for (auto _ : state) {
        bool renewed = false;
        // Connected before the text is set, so a signal sent from within that call is seen too.
        // The lambda refers to this iteration's flag, which is why the connection is cut again
        // below.
        const QMetaObject::Connection watch =
            QObject::connect(f.view.get(), &MainWindowView::modelChanged, [&] { renewed = true; });
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        // Each turn of the event loop is one pass of the main thread; the keystroke's own handling is the first.
        double longestPassMs = 0;
        // Measures CPU time rather than wall time, so a pass that mostly sleeps waiting for an
        // event does not look long.
        const auto pass = [&](const std::function<void()>& work) {
            const double start = threadCpuMs();
            work();
            longestPassMs = std::max(longestPassMs, threadCpuMs() - start);
        };
        // With 61 iterations the texts are used more than once; the modulo starts them over.
        pass([&] { f.view->setSearchText(texts[next++ % texts.size()]); });
        while (!renewed) {
            // Sleeps until an event arrives instead of polling. The loop has no time limit, so it
            // relies on every change of text leading to modelChanged.
            pass([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
        }
        // The signal only says that the model is new; this turn handles the events still pending
        // after it, painting among them.
        pass([] { QCoreApplication::processEvents(); });
        QObject::disconnect(watch);
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpu;
        // Manual timing expects a value in seconds for each iteration, so this must stay ahead of
        // the continue below.
        state.SetIterationTime(wallMs / 1e3);
        // A negative value means that nothing has been measured yet. The first keystroke is kept
        // out of the maxima and the total.
        if (firstWallMs < 0) {
            firstWallMs = wallMs;
            firstCpuMs = cpuMs;
            continue;
        }
        worstWallMs = std::max(worstWallMs, wallMs);
        worstCpuMs = std::max(worstCpuMs, cpuMs);
        worstPassMs = std::max(worstPassMs, longestPassMs);
        totalCpuMs += cpuMs;
    }
    state.counters["first_keystroke_ms"] = firstWallMs;
    state.counters["first_keystroke_cpu_ms"] = firstCpuMs;
    // The total leaves out the first keystroke, so 61 iterations are divided by 60. The lower
    // bound of 1 avoids dividing by zero when there is a single iteration.
    state.counters["mean_cpu_ms"] = totalCpuMs / double(std::max<qint64>(1, state.iterations() - 1));
    state.counters["max_ms"] = worstWallMs;
    state.counters["max_cpu_ms"] = worstCpuMs;
    state.counters["max_main_thread_pass_ms"] = worstPassMs;
    state.counters["goal_ms"] = goalMs;
}
// One first keystroke and 60 that enter the mean and the maxima.
BENCHMARK(BM_SearchKeystrokeAtTenThousandJobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(61);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept. This has to happen before QApplication is
    // built, which is when Qt chooses its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to the static slot, the widgets would be destroyed after main returns, when the
    // application object is gone.
    velmora::fixtureSlot().reset();
    return 0;
}

// The main window's list over 1,000 jobs with 100,000 runs in the history, offscreen: the first paint of the
// all-jobs list after switching to it, one frame of scrolling (a wheel step and the repaint it causes), and
// the resident memory of the whole application with the window open on that list.
//
// The database is filled by a child process (this program with --populate), so the memory measured here
// is the application's own and not what filling the file left behind.

#include "app/Application.h"
#include "platform/MemoryRelease.h"
#include "platform/linux/DBusDatabaseChangeSignal.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "services/settings/SettingsFile.h"
#include "services/shell/AppNotifications.h"
#include "storage/DatabaseService.h"
#include "support/QuietPlatform.h"
#include "ui/joblist/JobListModel.h"
#include "ui/joblist/JobListPane.h"
#include "ui/joblist/JobListView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/tray/MenuBarPopoverView.h"
#include "ui/tray/SystemTrayStatusItem.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace velmora {
namespace {

using bench::SilentNotifier;

constexpr int jobCount = 1000;
constexpr int runCount = 100000;

/** A daily minute at least ten minutes away from `now`, so no job runs while the benchmark measures. */
QString quietSchedule(int i, const QTime& now)
{
    int minuteOfDay = (i * 37) % (24 * 60);
    const int nowMinute = now.hour() * 60 + now.minute();
    if ((minuteOfDay - nowMinute + 24 * 60) % (24 * 60) < 10) {
        minuteOfDay = (minuteOfDay + 12 * 60) % (24 * 60);
    }
    return QStringLiteral("%1 %2 * * *").arg(minuteOfDay % 60).arg(minuteOfDay / 60);
}

int populate(const QString& folder)
{
    DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    if (!setup.service) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
        return 1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QStringList ids;
    for (int i = 0; i < jobCount; ++i) {
        const CronJob job = CronJob::create(CronJob::newId(), QStringLiteral("job %1").arg(i, 4, 10, QLatin1Char('0')),
                                            quietSchedule(i, now.time()), QStringLiteral("true"), i % 5 != 0,
                                            CronJob::JobType::Command, std::nullopt, std::nullopt,
                                            CronJob::ExecutionPermission::Unrestricted, now);
        setup.service->saveJob(job);
        ids << job.id;
    }
    // One transaction: a write per run would only measure fsync.
    setup.service->writer().write([&](Connection& connection) {
        Statement insert = connection.prepare(QStringLiteral(
            "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
            "VALUES (?, ?, ?, ?, ?, ?, '', 'scheduled')"));
        for (int i = 0; i < runCount; ++i) {
            // Spread over the last twenty days, inside the retention period.
            const QDateTime started = now.addSecs(-qint64(i) * 17);
            insert.reset();
            insert.bind(1, ExecutionLog::newId())
                .bind(2, ids[i % jobCount])
                .bind(3, started)
                .bind(4, started.addSecs(2))
                .bind(5, qint64(i % 9 == 0 ? 1 : 0))
                .bind(6, QStringLiteral("output of run %1\n").arg(i));
            insert.step();
        }
    });
    return 0;
}

/** A home with the filled database, shared by the benchmarks. */
struct Home
{
    Home()
    {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QDir(dir.path()).mkpath(QStringLiteral("db"));
        const int code = QProcess::execute(QCoreApplication::applicationFilePath(),
                                           {QStringLiteral("--populate"), dir.filePath(QStringLiteral("db"))});
        if (code != 0) {
            std::fprintf(stderr, "filling the database failed (%d)\n", code);
            std::abort();
        }
    }

    QTemporaryDir dir;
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

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside exec() objects given to deleteLater() would live on; the event loop would have deleted them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

/** Everything main() builds, with the database opened as part of the start-up. */
struct RunningApp
{
    RunningApp()
        : database(DatabaseService::openInFolder(home().dir.filePath(QStringLiteral("db"))))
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
        application->start();
    }

    bool ready() const
    {
        return !statusItem.title().isEmpty() && application->mainWindow() && application->mainWindow()->isVisible();
    }

    SystemClock clock;
    DatabaseService::Setup database;
    SettingsFile settingsFile;
    SystemTrayStatusItem statusItem;
    AppNotifications notifications;
    DBusDatabaseChangeSignal databaseChange;
    SilentNotifier notifier;
    XdgAutostartLoginItem loginItem;
    std::unique_ptr<Application> application;
};

/** The application with its window open on the all-jobs list, the history loaded. */
struct OpenList
{
    OpenList()
    {
        if (!spinUntil([&] { return app.ready(); }, 60000)) {
            std::fprintf(stderr, "the window never came\n");
            std::abort();
        }
        app.application->mainWindow()->resize(1400, 900);
        root = app.application->mainWindow()->findChild<MainWindowView*>();
        pane = app.application->mainWindow()->findChild<JobListPane*>();
        if (!root || !pane) {
            std::fprintf(stderr, "no list in the window\n");
            std::abort();
        }
        if (!spinUntil([&] { return !root->logsByJob().isEmpty(); }, 60000)) {
            std::fprintf(stderr, "the history never came\n");
            std::abort();
        }
        root->setSidebarItem(SidebarItem::AllJobs);
        root->flush();
        spinUntil([] { return false; }, 100);
    }

    RunningApp app;
    MainWindowView* root = nullptr;
    JobListPane* pane = nullptr;
};

void BM_FirstPaintOfTheList(benchmark::State& state)
{
    home();
    OpenList open;
    JobListView* list = open.pane->listView();
    for (auto _ : state) {
        open.root->setSidebarItem(SidebarItem::Overview);
        open.root->flush();
        QCoreApplication::processEvents();
        // The pane left last time goes as it would in the event loop, not piling up over the iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer elapsed;
        elapsed.start();
        open.root->setSidebarItem(SidebarItem::AllJobs);
        open.root->flush();
        list->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = static_cast<double>(open.pane->listModel()->rowCount());
    state.counters["rss_MiB"] = static_cast<double>(statusKiB("VmRSS")) / 1024.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(statusKiB("VmHWM")) / 1024.0;
}
BENCHMARK(BM_FirstPaintOfTheList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScrollFrame(benchmark::State& state)
{
    home();
    OpenList open;
    JobListView* list = open.pane->listView();
    QScrollBar* bar = list->verticalScrollBar();
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        list->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
    }
    state.counters["scroll_range_px"] = bar->maximum();
    // Resident memory as it stays while the window is open: after the window's own release of what its
    // work freed.
    spinUntil([] { return false; }, MainWindowView::memoryReleaseDelayMs + 1000);
    state.counters["rss_MiB"] = static_cast<double>(statusKiB("VmRSS")) / 1024.0;
    state.counters["anon_MiB"] = static_cast<double>(statusKiB("RssAnon")) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(statusKiB("RssFile")) / 1024.0;
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_used_MiB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0;
    state.counters["heap_free_MiB"] = static_cast<double>(heap.fordblks) / 1048576.0;
}
// A wheel notch, and a page jump that paints rows never painted before.
BENCHMARK(BM_ScrollFrame)->Arg(120)->Arg(900)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

/**
 * The tray popover opened with its 1,000 rows to build: a closed popover holds none. Timed from show() until
 * the rows are laid out and painted once.
 */
void BM_PopoverShowBuildingRows(benchmark::State& state)
{
    home();
    OpenList open;
    MenuBarPopoverView* popover = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!popover) {
            popover = qobject_cast<MenuBarPopoverView*>(top);
        }
        if (!popover) {
            popover = top->findChild<MenuBarPopoverView*>();
        }
    }
    if (!popover) {
        state.SkipWithError("no popover");
        return;
    }
    QWidget* window = popover->window();
    for (auto _ : state) {
        window->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer elapsed;
        elapsed.start();
        window->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->repaint();
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = static_cast<double>(popover->rows().size());
    window->hide();
}
BENCHMARK(BM_PopoverShowBuildingRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--populate") == 0) {
        QCoreApplication app(argc, argv);
        return velmora::populate(QString::fromLocal8Bit(argv[2]));
    }
    velmora::configureMemoryRelease(); // as the application's own main() does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

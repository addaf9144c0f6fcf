// Start-up of the whole application on a database with 1,000 jobs and 100,000 runs, until the tray title is
// set and the main window is shown (offscreen), with the peak memory it took; and the memory the
// application keeps after idling a minute with its window closed.
//
// The database is filled by a child process (this program with --populate), so the memory measured here
// is the application's own and not what filling the file left behind.

#include "app/Application.h"
#include "platform/linux/DBusDatabaseChangeSignal.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "services/shell/AppNotifications.h"
#include "services/settings/SettingsFile.h"
#include "storage/DatabaseService.h"
#include "support/QuietPlatform.h"
#include "ui/mainwindow/MainWindow.h"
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

#include <cstdio>
#include <cstring>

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

/** Linux resets the peak resident size on "5" (since 4.0). */
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

void BM_StartupUntilTitleAndWindow(benchmark::State& state)
{
    home();
    qint64 peakKiB = 0;
    for (auto _ : state) {
        resetPeakRss();
        QElapsedTimer elapsed;
        elapsed.start();
        auto app = std::make_unique<RunningApp>();
        if (!spinUntil([&] { return app->ready(); }, 60000)) {
            state.SkipWithError("the title or the window never came");
            return;
        }
        state.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
        peakKiB = std::max(peakKiB, statusKiB("VmHWM"));
        // Let the popover's first reads finish before tearing down.
        spinUntil([] { return false; }, 200);
        app.reset();
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_StartupUntilTitleAndWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleRssWithWindowClosed(benchmark::State& state)
{
    home();
    for (auto _ : state) {
        RunningApp app;
        if (!spinUntil([&] { return app.ready(); }, 60000)) {
            state.SkipWithError("the title or the window never came");
            return;
        }
        app.application->mainWindow()->close();
        // A real event loop, so the CPU time reported is the application's own while idle.
        QEventLoop idle;
        QTimer::singleShot(60000, &idle, &QEventLoop::quit);
        idle.exec();
        state.counters["idle_rss_MiB"] = static_cast<double>(statusKiB("VmRSS")) / 1024.0;
        state.counters["peak_rss_MiB"] = static_cast<double>(statusKiB("VmHWM")) / 1024.0;
    }
}
BENCHMARK(BM_IdleRssWithWindowClosed)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--populate") == 0) {
        QCoreApplication app(argc, argv);
        return velmora::populate(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

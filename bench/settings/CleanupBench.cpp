// The settings sheet's cleanup over a million runs: the count and the deletion as the sheet drives them
// (on the store's workers, the result delivered to the main thread), with the longest main-thread stall
// seen meanwhile, next to the same DELETE straight through the sqlite3 C API on a copy of the same file.

#include "platform/LoginItem.h"
#include "platform/linux/SystemClock.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "storage/DatabaseService.h"
#include "storage/sql/ValueFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace velmora;

namespace {

constexpr int runCount = 1000000;

/** Never registered: the benchmark only needs the store's retention calls. */
class NoLoginItem final : public LoginItem
{
public:
    Status status() const override { return Status::NotRegistered; }
    QString registerItem() override { return {}; }
    QString unregisterItem() override { return {}; }
};

// One run a minute, ending now; with a 30-day retention about 957,000 of them are older than the cut-off.
struct Template
{
    QTemporaryDir dir;
    QString path;

    Template()
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.path());
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        path = setup.service->dbPath();
        // Closing the last connection at the end folds the write-ahead log into the file the copies take.
        CronJob job;
        job.id = QStringLiteral("JOB");
        job.name = job.command = QStringLiteral("echo");
        job.schedule = QStringLiteral("* * * * *");
        job.createdAt = job.updatedAt = QDateTime::currentDateTimeUtc();
        setup.service->saveJob(job);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        setup.service->writer().write([&](Connection& c) {
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger) "
                "VALUES (?, 'JOB', ?, ?, 0, 'ok', '', 'scheduled')"));
            for (int i = 0; i < runCount; ++i) {
                const QDateTime started = now.addSecs(-qint64(i) * 60);
                insert.reset();
                insert.bind(1, QStringLiteral("RUN-%1").arg(i)).bind(2, started).bind(3, started.addSecs(2));
                insert.step();
            }
        });
    }
};

Template& templateDatabase()
{
    static Template t;
    return t;
}

/** A fresh copy of the template for one deletion. */
struct Copy
{
    QTemporaryDir dir;
    QString path;

    Copy()
        : path(dir.filePath(QStringLiteral("velmora.db")))
    {
        QFile::copy(templateDatabase().path, path);
    }
};

/** Runs the event loop until `done`, measuring the longest gap between 1 ms ticks on the main thread. */
qint64 runMeasuringStalls(const std::function<void(std::function<void()>)>& start)
{
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceTick.restart());
    });
    sinceTick.start();
    tick.start();
    start([&] { loop.quit(); });
    loop.exec();
    return longest;
}

struct Stores
{
    QTemporaryDir configDir;
    SettingsFile file{configDir.filePath(QStringLiteral("settings.json"))};
    NoLoginItem loginItem;
    SystemClock clock;
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<SettingsStore> settings;

    explicit Stores(const QString& folder)
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
        if (!setup.service) {
            std::abort();
        }
        database = std::move(setup.service);
        settings = std::make_unique<SettingsStore>(file, loginItem, clock, SettingsStore::runDatabase(*database));
    }
};

void BM_CleanupPreview(benchmark::State& state)
{
    Stores stores(QFileInfo(templateDatabase().path).absolutePath());
    qint64 stall = 0;
    qint64 counted = 0;
    for (auto _ : state) {
        stall = std::max(stall, runMeasuringStalls([&](std::function<void()> done) {
            stores.settings->previewLogCleanup(QCoreApplication::instance(),
                                               [&, done](const SettingsStore::Outcome<SettingsStore::CleanupPreview>& o) {
                                                   counted = o.value ? o.value->count : -1;
                                                   done();
                                               });
        }));
    }
    state.counters["runs_counted"] = double(counted);
    state.counters["max_main_thread_stall_ms"] = double(stall);
}

void BM_CleanupDelete(benchmark::State& state)
{
    qint64 stall = 0;
    qint64 deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Copy copy;
        auto stores = std::make_unique<Stores>(copy.dir.path());
        const SettingsStore::CleanupPreview preview{
            QUuid::createUuid(), *SettingsStore::retentionCutoff(QDateTime::currentDateTime(), 30, QTimeZone::systemTimeZone()), 0};
        state.ResumeTiming();
        stall = std::max(stall, runMeasuringStalls([&](std::function<void()> done) {
            stores->settings->cleanOldLogs(preview, QCoreApplication::instance(),
                                           [&, done](const SettingsStore::Outcome<qint64>& o) {
                                               deleted = o.value.value_or(-1);
                                               done();
                                           });
        }));
        state.PauseTiming();
        stores.reset();
        state.ResumeTiming();
    }
    state.counters["runs_deleted"] = double(deleted);
    state.counters["max_main_thread_stall_ms"] = double(stall);
}

// The same statement on the same kind of connection (WAL, foreign keys on), nothing else around it.
void BM_RawSqliteDelete(benchmark::State& state)
{
    qint64 deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Copy copy;
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(copy.path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr,
                     nullptr, nullptr);
        const QByteArray cutoff =
            formatDate(*SettingsStore::retentionCutoff(QDateTime::currentDateTime(), 30, QTimeZone::systemTimeZone())).toUtf8();
        state.ResumeTiming();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM execution_logs WHERE startedAt < ?", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, cutoff.constData(), int(cutoff.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
        deleted = sqlite3_changes(db);
        sqlite3_finalize(statement);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.counters["runs_deleted"] = double(deleted);
}

} // namespace

BENCHMARK(BM_CleanupPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CleanupDelete)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RawSqliteDelete)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    templateDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

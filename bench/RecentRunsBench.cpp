// The tray's "last finished run of every job over 14 days" read, which runs on every job start and finish,
// at growing history sizes. Next to it, the same answer found by numbering every run of the window, to show
// what a read whose cost follows the history costs.

#include "storage/DatabaseService.h"
#include "storage/RecordTable.h"
#include "storage/RunQueries.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace velmora;

namespace {

constexpr int jobCount = 20;

const QDateTime& now()
{
    static const QDateTime at(QDate(2026, 7, 29), QTime(12, 0), Qt::UTC);
    return at;
}

// The popover's window; the history spans twice as long, so half of it lies inside.
QDateTime since()
{
    return now().addDays(-14);
}

QString jobId(int i)
{
    return QStringLiteral("JOB-%1").arg(i, 4, 10, QLatin1Char('0'));
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> db;

    explicit Fixture(qint64 runCount)
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.path());
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        db = std::move(setup.service);
        for (int j = 0; j < jobCount; ++j) {
            CronJob job;
            job.id = jobId(j);
            job.name = QStringLiteral("job %1").arg(j);
            job.schedule = QStringLiteral("* * * * *");
            job.command = QStringLiteral("true");
            job.createdAt = job.updatedAt = now().addDays(-60);
            db->saveJob(job);
        }
        // Runs evenly over 28 days up to now; each job's newest run is still going (no exit code).
        const qint64 spanMs = qint64(28) * 24 * 3600 * 1000;
        db->writer().write([&](Connection& c) {
            Statement insert = c.prepare(
                QStringLiteral("INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, trigger) "
                               "VALUES (?, ?, ?, ?, ?, 'scheduled')"));
            for (qint64 i = 0; i < runCount; ++i) {
                const QDateTime started = now().addMSecs(-spanMs + spanMs * i / runCount);
                const bool running = i >= runCount - jobCount;
                insert.reset();
                insert.bind(1, QStringLiteral("RUN-%1").arg(i))
                    .bind(2, jobId(int(i % jobCount)))
                    .bind(3, started)
                    .bind(4, running ? std::optional<QDateTime>() : std::optional(started.addSecs(1)))
                    .bind(5, running ? std::optional<qint64>() : std::optional(qint64(i % 7 == 0 ? 1 : 0)));
                insert.step();
            }
        });
    }
};

// One history at a time: the 1 M file is large enough that keeping all three would only cost disk.
DatabaseService& database(qint64 runCount)
{
    static qint64 builtFor = -1;
    static std::unique_ptr<Fixture> fixture;
    if (builtFor != runCount) {
        fixture.reset();
        fixture = std::make_unique<Fixture>(runCount);
        builtFor = runCount;
    }
    return *fixture->db;
}

void BM_LastFinishedPerJob(benchmark::State& state)
{
    DatabaseService& db = database(state.range(0));
    for (auto _ : state) {
        const QHash<QString, ExecutionLog> last = db.fetchLastFinishedLogsByJob(since());
        if (last.size() != jobCount) {
            state.SkipWithError("wrong number of jobs");
            break;
        }
        benchmark::DoNotOptimize(last);
    }
}

void BM_LastFinishedPerJob_NumberingTheWindow(benchmark::State& state)
{
    static const QString sql = u"SELECT " + RunQueries::summaryColumns()
        + QStringLiteral("\nFROM (\n"
                         "    SELECT *, ROW_NUMBER() OVER (PARTITION BY jobId ORDER BY startedAt DESC) AS rowNumber\n"
                         "    FROM execution_logs\n"
                         "    WHERE startedAt >= ? AND exitCode IS NOT NULL\n"
                         ")\n"
                         "WHERE rowNumber = 1");
    DatabaseService& db = database(state.range(0));
    for (auto _ : state) {
        const QList<ExecutionLog> last = db.writer().read([](Connection& c) {
            Statement statement = c.prepare(sql);
            statement.bind(1, since());
            return RunQueries::table().fetchAll(statement);
        });
        if (last.size() != jobCount) {
            state.SkipWithError("wrong number of jobs");
            break;
        }
        benchmark::DoNotOptimize(last);
    }
}

// Both at each size before the next history is built.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_LastFinishedPerJob)->Arg(10000)->Apply(sizes);
BENCHMARK(BM_LastFinishedPerJob_NumberingTheWindow)->Arg(10000)->Apply(sizes);
BENCHMARK(BM_LastFinishedPerJob)->Arg(100000)->Apply(sizes);
BENCHMARK(BM_LastFinishedPerJob_NumberingTheWindow)->Arg(100000)->Apply(sizes);
BENCHMARK(BM_LastFinishedPerJob)->Arg(1000000)->Apply(sizes);
BENCHMARK(BM_LastFinishedPerJob_NumberingTheWindow)->Arg(1000000)->Apply(sizes);

BENCHMARK_MAIN();

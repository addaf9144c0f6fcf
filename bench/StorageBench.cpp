// Reads and observation round-trips of the application database, each next to the same SELECT done
// straight through the sqlite3 C API on the same file.

#include "storage/DatabaseService.h"
#include "storage/sql/Observation.h"
#include "storage/sql/ValueFormat.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace velmora;

namespace {

// Times history reads and write-then-reread trips, each once through DatabaseService and once with
// hand-written sqlite3 calls that build the same kind of records. All cases share one Fixture, a
// temporary database filled on first use and reached through both the service and a separate
// read-only handle. The round-trip cases add runs to that shared database and delete them
// afterwards, so the other cases keep reading the same history. The observation case gets its
// results while Qt events are processed, which is why main creates a QCoreApplication before any
// benchmark runs.
constexpr int jobCount = 50;
// Dealt out in turn to 50 jobs, this gives each job 2,000 runs.
constexpr int runCount = 100000;

const QDateTime& baseTime()
{
    // A fixed UTC start keeps the stored dates the same on every machine and every run.
    static const QDateTime base(QDate(2026, 7, 1), QTime(0, 0), Qt::UTC);
    return base;
}

QString jobId(int i)
{
    return QStringLiteral("JOB-%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Runs are spread one minute apart over about 70 days; "since" keeps the newest week.
QDateTime since()
{
    // A week has 10,080 minutes, so the limit falls exactly on the start of run 89,920. With the
    // >= in the query that run is included, and 10,080 runs match.
    return baseTime().addSecs(qint64(runCount - 7 * 24 * 60) * 60);
}

// Owns the folder, the service and the raw handle. Members are destroyed in reverse order, so the
// raw handle closes first, then the service goes, and the folder is removed last, when nothing
// here uses the file.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> db;
    sqlite3* raw = nullptr;

    Fixture()
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.path());
        if (!setup.service) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(setup.error));
            std::abort();
        }
        db = std::move(setup.service);
        // Jobs are saved before the runs so that every jobId in the log names an existing job.
        for (int j = 0; j < jobCount; ++j) {
            CronJob job;
            job.id = jobId(j);
            job.name = QStringLiteral("job %1").arg(j);
            job.schedule = QStringLiteral("* * * * *");
            job.command = QStringLiteral("echo hi");
            job.createdAt = job.updatedAt = baseTime();
            db->saveJob(job);
        }
        // One transaction for the bulk load; saveLog's own transaction per run would only time fsyncs.
        db->writer().write([](Connection& c) {
            Statement insert = c.prepare(QStringLiteral(
                "INSERT INTO execution_logs (id, jobId, startedAt, finishedAt, exitCode, stdout, stderr, trigger, "
                "executionRuntime, aiTotalCostUSD, aiInputTokens, aiOutputTokens, aiTotalTokens, aiSessionId) "
                "VALUES (?, ?, ?, ?, ?, ?, '', 'scheduled', 'claude', 0.01, 100, 20, 120, 'session')"));
            for (int i = 0; i < runCount; ++i) {
                const QDateTime started = baseTime().addSecs(qint64(i) * 60);
                // SQLite takes new bindings only after a reset, so one prepared statement can
                // serve all rows.
                insert.reset();
                // Run 107, for example, belongs to JOB-0007, starts 107 minutes after the base
                // time, ends three seconds later and has exit code 0, because 107 % 7 is 2.
                insert.bind(1, QStringLiteral("RUN-%1").arg(i))
                    .bind(2, jobId(i % jobCount))
                    .bind(3, started)
                    .bind(4, started.addSecs(3))
                    .bind(5, qint64(i % 7 == 0 ? 1 : 0))
                    .bind(6, QStringLiteral("some output of run %1\n").arg(i).repeated(8));
                insert.step();
            }
        });
        // Opened after the bulk load, on the file the service uses. Being read-only, this handle
        // can't serve the raw write benchmark, which opens its own.
        if (sqlite3_open_v2(QFile::encodeName(db->dbPath()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            std::abort();
        }
    }
    ~Fixture() { sqlite3_close_v2(raw); }
};

Fixture& fixture()
{
    // Built by whichever benchmark asks first. Callers fetch it before their timed loop, so the
    // load is never measured.
    static Fixture f;
    return f;
}

QString columnText(sqlite3_stmt* s, int i)
{
    // The text is copied because SQLite's pointer is good only until the next step or finalize.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

std::optional<QString> optionalText(sqlite3_stmt* s, int i)
{
    return sqlite3_column_type(s, i) == SQLITE_NULL ? std::nullopt : std::optional(columnText(s, i));
}

std::optional<qint64> optionalInt(sqlite3_stmt* s, int i)
{
    // SQLite reads NULL as 0, so without the type check a run with no exit code would look like a
    // successful one.
    return sqlite3_column_type(s, i) == SQLITE_NULL ? std::nullopt : std::optional(sqlite3_column_int64(s, i));
}

std::optional<double> optionalDouble(sqlite3_stmt* s, int i)
{
    return sqlite3_column_type(s, i) == SQLITE_NULL ? std::nullopt : std::optional(sqlite3_column_double(s, i));
}

// The same record a hand-written reader would build: columns by position, same date parser.
ExecutionLog rawLog(sqlite3_stmt* s)
{
    // The positions follow the column list of DatabaseService::summaryColumns(). A column added,
    // removed or moved there must be matched here, or values land in the wrong fields.
    ExecutionLog log;
    log.id = columnText(s, 0);
    log.jobId = columnText(s, 1);
    // The start date and the trigger are dereferenced directly, so every row read here must hold
    // values that parse; finishedAt may be NULL and then stays unset.
    log.startedAt = *parseDate(columnText(s, 2));
    if (const auto finished = optionalText(s, 3)) {
        log.finishedAt = parseDate(*finished);
    }
    log.exitCode = optionalInt(s, 4);
    log.stdout = optionalText(s, 5);
    log.stderr = optionalText(s, 6);
    log.trigger = *executionTriggerFromString(columnText(s, 7));
    if (const auto runtime = optionalText(s, 8)) {
        log.executionRuntime = aiRuntimeKindFromString(*runtime);
    }
    log.aiTotalCostUSD = optionalDouble(s, 9);
    log.aiInputTokens = optionalInt(s, 10);
    log.aiOutputTokens = optionalInt(s, 11);
    log.aiCacheCreationInputTokens = optionalInt(s, 12);
    log.aiCacheReadInputTokens = optionalInt(s, 13);
    log.aiReasoningOutputTokens = optionalInt(s, 14);
    log.aiTotalTokens = optionalInt(s, 15);
    log.aiSessionId = optionalText(s, 16);
    log.claudeTotalCostUSD = optionalDouble(s, 17);
    log.claudeInputTokens = optionalInt(s, 18);
    log.claudeOutputTokens = optionalInt(s, 19);
    log.claudeCacheCreationInputTokens = optionalInt(s, 20);
    log.claudeCacheReadInputTokens = optionalInt(s, 21);
    log.claudeSessionId = optionalText(s, 22);
    return log;
}

// The caller owns the returned statement and must finalize it. A failed prepare ends the program,
// so callers need no check.
sqlite3_stmt* rawPrepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
    return s;
}

void bindText(sqlite3_stmt* s, int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is gone when
    // this function returns.
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString summary(const char* tail)
{
    // Taking the column list from the service keeps both sides on the same SELECT.
    return u"SELECT " + DatabaseService::summaryColumns() + QString::fromUtf8(tail);
}

RunHistory rawLogsByJob(sqlite3* db)
{
    static const QByteArray sql = "SELECT id, jobId, startedAt, finishedAt, exitCode, trigger\nFROM execution_logs\n"
                                  "WHERE startedAt >= ?\nORDER BY startedAt ASC";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = rawPrepare(db, QString::fromUtf8(sql));
    // Dates are compared as text here, so the bound value must have the same format as the stored
    // ones for >= to follow time.
    bindText(s, 1, formatDate(since()));
    RunHistory byJob;
    while (sqlite3_step(s) == SQLITE_ROW) {
        RunSummary run;
        run.id = columnText(s, 0);
        run.jobId = columnText(s, 1);
        run.startedAt = *parseDate(columnText(s, 2));
        if (const auto finished = optionalText(s, 3)) {
            run.finishedAt = parseDate(*finished);
        }
        run.exitCode = optionalInt(s, 4);
        run.trigger = *executionTriggerFromString(columnText(s, 5));
        // append does the move only after the job's list has been looked up, so jobId is still
        // intact as the key. Rows arrive in time order, which leaves each list oldest first.
        byJob[run.jobId].append(std::move(run));
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return byJob;
}

QList<ExecutionLog> rawSummaries(sqlite3* db, const QString& job, qint64 limit)
{
    static const QString sql = summary("\nFROM execution_logs\nWHERE jobId = ?\nORDER BY startedAt DESC\nLIMIT ?");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = rawPrepare(db, sql);
    bindText(s, 1, job);
    // A negative limit means no limit in SQLite, so -1 returns all 2,000 runs of the job.
    sqlite3_bind_int64(s, 2, limit);
    QList<ExecutionLog> logs;
    while (sqlite3_step(s) == SQLITE_ROW) {
        logs.append(rawLog(s));
    }
    // Finalizing comes before COMMIT because a statement still being read would keep the read
    // transaction open.
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return logs;
}

void BM_FetchLogsByJob_Velmora(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto result = f.db->fetchLogsByJob(since());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FetchLogsByJob_Velmora)->Unit(benchmark::kMillisecond);

void BM_FetchLogsByJob_Raw(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto result = rawLogsByJob(f.raw);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FetchLogsByJob_Raw)->Unit(benchmark::kMillisecond);

void BM_FetchLogSummaries_Velmora(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto result = f.db->fetchLogSummaries(jobId(7), state.range(0));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FetchLogSummaries_Velmora)->Arg(100)->Arg(-1)->Unit(benchmark::kMicrosecond);

void BM_FetchLogSummaries_Raw(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        auto result = rawSummaries(f.raw, jobId(7), state.range(0));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FetchLogSummaries_Raw)->Arg(100)->Arg(-1)->Unit(benchmark::kMicrosecond);

ExecutionLog newRun(qint64 n)
{
    // Day 200 lies well past the roughly 70 days of history, so the run sorts among the newest 100
    // and changes the observed result.
    ExecutionLog log = ExecutionLog::create(QStringLiteral("NEW-%1").arg(n), jobId(7),
                                            ExecutionLog::ExecutionTrigger::Manual, baseTime().addDays(200));
    log.exitCode = 0;
    return log;
}

// Write one run, then wait until the observation of the job's newest 100 summaries delivers.
void BM_ObservationRoundTrip_Velmora(benchmark::State& state)
{
    Fixture& f = fixture();
    // The callback holds a reference to this counter. It is declared before the handle and so
    // outlives it.
    int deliveries = 0;
    ObservationHandle handle = observe<QList<ExecutionLog>>(
        f.db->writer(), [](Connection& c) { return DatabaseService::fetchLogSummaries(c, jobId(7), 100); }, nullptr,
        [&](QList<ExecutionLog> logs) {
            benchmark::DoNotOptimize(logs);
            ++deliveries;
        });
    // The first delivery is waited for here, outside the timing, so that it can't be taken for the
    // answer to the first write.
    while (deliveries < 1) {
        QCoreApplication::processEvents();
    }
    qint64 n = 0;
    for (auto _ : state) {
        // Read before the write, so a delivery that arrives early still counts. The wait below
        // polls without sleeping and has no time limit.
        const int expected = deliveries + 1;
        f.db->saveLog(newRun(n++));
        while (deliveries < expected) {
            QCoreApplication::processEvents();
        }
    }
    // The benchmark function can be called several times and numbers its runs from NEW-0 each
    // time, so none may be left over. They would also fall inside the since() window.
    f.db->writer().write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM execution_logs WHERE id LIKE 'NEW-%'")); });
}
BENCHMARK(BM_ObservationRoundTrip_Velmora)->Unit(benchmark::kMicrosecond);

// The same write and the same SELECT by hand: insert on a raw connection, then re-read.
void BM_ObservationRoundTrip_Raw(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* writer = nullptr;
    sqlite3_open_v2(QFile::encodeName(f.db->dbPath()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(writer, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(writer, 5000);
    sqlite3_stmt* insert = rawPrepare(writer, QStringLiteral(
        "INSERT INTO execution_logs (id, jobId, startedAt, exitCode, trigger) VALUES (?, ?, ?, 0, 'manual')"));
    qint64 n = 0;
    for (auto _ : state) {
        // Takes the write lock at the start rather than at the insert.
        sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(insert);
        bindText(insert, 1, QStringLiteral("RAW-%1").arg(n++));
        bindText(insert, 2, jobId(7));
        bindText(insert, 3, formatDate(baseTime().addDays(200)));
        sqlite3_step(insert);
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        // Reads through the other connection, which sees the new run only because it has been
        // committed.
        auto result = rawSummaries(f.raw, jobId(7), 100);
        benchmark::DoNotOptimize(result);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(writer, "DELETE FROM execution_logs WHERE id LIKE 'RAW-%'", nullptr, nullptr, nullptr);
    sqlite3_close_v2(writer);
}
BENCHMARK(BM_ObservationRoundTrip_Raw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Removes the options the library knows from argv, so whatever the next check finds is a
    // mistyped argument and ends the program with code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

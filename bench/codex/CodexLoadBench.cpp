// Loading 200 Codex automations with 30 run folders each and a database of 20,000 runs, next to the bare
// cost of the same work: walking the same folders, reading the same files and stepping the same SELECTs
// through the sqlite3 C API. The store should stay within twice the bare cost.

#include "services/codex/CodexAutomationStore.h"
#include "services/codex/CodexDatabase.h"
#include "support/CodexHomeFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace velmora;

namespace {

// Builds a Codex home with definition files, run folders and a database, then times the store's
// full load against a plain pass over the same data. codexHome does the building on its first
// call, before a timed loop starts, and both benchmarks read the result without changing it. The
// store case checks its outcome, while the bare case only adds up byte counts, which gives a lower
// bound free of parsing and merging.
constexpr int kAutomations = 200;
constexpr int kRunFolders = 30;
constexpr int kDatabaseRuns = 20'000;

const QDateTime& now()
{
    // Without a zone this is local time, which fits the system time zone handed to the load.
    static const QDateTime value(QDate(2026, 7, 1), QTime(12, 0));
    return value;
}

/** Built once per process; half of the automations are also rows of the database. */
const QString& codexHome()
{
    // Static, so the folder lasts until the process ends and the returned reference stays valid.
    static std::unique_ptr<QTemporaryDir> dir;
    static QString home;
    if (dir) {
        return home;
    }
    dir = std::make_unique<QTemporaryDir>();
    home = dir->path();
    const test::CodexHomeFixture codex(home);
    static const char* const rules[] = {"FREQ=DAILY;BYHOUR=9,18;BYMINUTE=30", "FREQ=WEEKLY;BYDAY=MO,WE,FR;BYHOUR=7",
                                        "FREQ=HOURLY;INTERVAL=3", ""};
    for (int i = 0; i < kAutomations; ++i) {
        // Automation 37 goes to group-7/automation-37 and has the id a37.
        const QString folder = QStringLiteral("group-%1/automation-%2").arg(i % 10).arg(i);
        codex.writeDefinition(folder, QStringLiteral("id = \"a%1\"\nname = \"Automation %1\"\nprompt = \"Check the "
                                                     "build\\nand report\"\nstatus = \"ACTIVE\"\nrrule = \"%2\"\n"
                                                     "cwds = [\"/src/project-%1\"]\ncreated_at = 1700000000000\n")
                                          .arg(i)
                                          .arg(QString::fromLatin1(rules[i % 4]))
                                          .toUtf8());
        for (int r = 0; r < kRunFolders; ++r) {
            // Over 30 folders this gives ten failures in JSON, ten plain-text exit codes and ten
            // runs still in progress.
            const QByteArray result = r % 3 == 0   ? R"({"status": "failed", "exit_code": 1})"
                                      : r % 3 == 1 ? "exit_code: 0\n"
                                                   : "running";
            codex.writeRun(folder, QDate(2026, 5, 1).addDays(r),
                           {{QStringLiteral("result.json"), result}, {QStringLiteral("output.log"), "log line\n"}});
        }
    }
    codex.createDatabase();
    // All rows go into one script and one transaction, which avoids a commit for each of the
    // 20,000 inserts.
    QString sql = QStringLiteral("BEGIN;");
    // Only even ids get a row: a0, a2 and so on up to a198. Each also has a definition file.
    for (int i = 0; i < kAutomations; i += 2) {
        sql += QStringLiteral("INSERT INTO automations (id, name, status, rrule, cwds, created_at, updated_at) "
                              "VALUES ('a%1', 'Row %1', 'ACTIVE', 'FREQ=DAILY;BYHOUR=8', '[\"/db/%1\"]', 1, 2);")
                   .arg(i);
    }
    // Each automation gets 100 runs. As 200 is even, r and the automation number are both odd or
    // both even, so even automations have only pending_review runs and odd ones only DONE.
    for (int r = 0; r < kDatabaseRuns; ++r) {
        sql += QStringLiteral("INSERT INTO automation_runs (thread_id, automation_id, status, thread_title, "
                              "source_cwd, inbox_title, inbox_summary, created_at, updated_at, archived_reason) "
                              "VALUES ('thread-%1', 'a%2', '%3', 'title', '/src', ' Title ', 'Summary', %4, %4, NULL);")
                   .arg(r)
                   .arg(r % kAutomations)
                   .arg(r % 2 ? QStringLiteral("DONE") : QStringLiteral("pending_review"))
                   .arg(1'780'000'000'000LL + r * 60'000LL);
    }
    codex.execute(sql + QStringLiteral("COMMIT;"));
    return home;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened counts as zero bytes and doesn't stop the walk.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_StoreLoad(benchmark::State& state)
{
    const QString& home = codexHome();
    for (auto _ : state) {
        const CodexAutomationStore::LoadResult result = CodexAutomationStore::load(home, now(), QTimeZone::systemTimeZone());
        // The count must be 200 and not 300, because the 100 database rows share their ids with
        // definition files.
        if (result.error || result.automations.size() != kAutomations) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(result.automations.constData());
    }
}

void BM_BareWalkAndSelects(benchmark::State& state)
{
    const QString& home = codexHome();
    for (auto _ : state) {
        qint64 bytes = 0;
        // The walk goes down into the run folders too, so every entry is visited, though only
        // definition files start any work.
        QDirIterator it(home + QStringLiteral("/automations"), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName() != u"automation.toml") {
                continue;
            }
            bytes += readAll(path).size();
            const QFileInfoList runs =
                QDir(it.fileInfo().path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
            // An entry that isn't a folder gives an empty listing, so it needs no test of its own.
            for (const QFileInfo& run : runs) {
                for (const QFileInfo& file :
                     QDir(run.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
                    // Opens result.json but not output.log, which is only listed.
                    if (file.fileName().contains(QStringLiteral("result"))) {
                        bytes += readAll(file.filePath()).size();
                    }
                }
            }
        }
        sqlite3* db = nullptr;
        // Opened anew in each iteration, so the cost of opening the database is part of the time.
        sqlite3_open_v2(QFile::encodeName(CodexDatabase::databasePath(home)).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        for (const QString& sql : {CodexDatabase::kRunsQuery, CodexDatabase::kAutomationsQuery}) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    // Asking for the size makes SQLite fetch the value and turn numbers into text;
                    // NULL adds 0.
                    bytes += sqlite3_column_bytes(statement, c);
                }
            }
            // sqlite3_close refuses to close a connection that still has open statements, so each
            // one is finalized first.
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

// Both cases run for at least two seconds, so their averages rest on a similar amount of
// measuring.
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareWalkAndSelects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

/*
 * Checks that refreshing an earlier run history snapshot gives the same result as reading the
 * whole history again. The fixture fills a new database with three jobs and one run of each per
 * day, and the tests then change it through the service or by raw SQL. In the main test each
 * refreshed snapshot is the base of the next refresh, so an error in one step carries on into the
 * later ones. The other tests look at list sharing and at how run summaries match the full
 * records.
 */
#include "storage/DatabaseService.h"
#include "storage/RunQueries.h"
#include "storage/sql/Connection.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace velmora;

namespace {

// The dates lie in July 2026 in UTC, so at(12, 9) is 2026-07-12 09:00 whatever the machine's time
// zone.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 7, day), QTime(hour, minute), QTimeZone::utc());
}

CronJob makeJob(const QString& id)
{
    CronJob job;
    job.id = id;
    job.name = id;
    job.schedule = QStringLiteral("*/5 * * * *");
    job.command = QStringLiteral("true");
    job.createdAt = at(1, 0);
    job.updatedAt = at(1, 0);
    return job;
}

// The exit code also decides the finish: with a code the run ends 30 seconds after its start, with
// std::nullopt both fields stay empty.
ExecutionLog makeRun(const QString& id, const QString& jobId, const QDateTime& startedAt,
                     std::optional<qint64> exitCode = 0)
{
    ExecutionLog log;
    log.id = id;
    log.jobId = jobId;
    log.startedAt = startedAt;
    if (exitCode) {
        log.finishedAt = startedAt.addSecs(30);
    }
    log.exitCode = exitCode;
    log.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
    return log;
}

class RunHistoryRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(m_dir.path());
        ASSERT_TRUE(setup.service) << setup.error.toStdString();
        db = std::move(setup.service);
        for (const QString& id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            db->saveJob(makeJob(id));
        }
        for (int day = 2; day <= 12; ++day) {
            // Eleven days for three jobs make 33 runs; job A gets exit code 1 on days 4, 8 and 12.
            db->saveLog(makeRun(QStringLiteral("A-%1").arg(day), QStringLiteral("A"), at(day, 9), day % 4 == 0 ? 1 : 0));
            db->saveLog(makeRun(QStringLiteral("B-%1").arg(day), QStringLiteral("B"), at(day, 10)));
            db->saveLog(makeRun(QStringLiteral("C-%1").arg(day), QStringLiteral("C"), at(day, 11)));
        }
    }

    RunHistorySnapshot whole(const QDateTime& since)
    {
        return db->writer().read([&](Connection& c) { return RunQueries::readHistory(c, since); });
    }

    RunHistorySnapshot refresh(const RunHistorySnapshot& base, const QDateTime& since)
    {
        return db->writer().read([&](Connection& c) { return RunQueries::refreshHistory(c, base, since); });
    }

    void sql(const QString& statement)
    {
        db->writer().write([&](Connection& c) { c.execute(statement); });
    }

    // Declared before db and so destroyed after it: the service is gone before its folder is
    // removed.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseService> db;
};

TEST_F(RunHistoryRefreshTest, ShowsWhatAWholeReadShows_AfterEachKindOfChange)
{
    // Steps build on one another: each change meets the database as the earlier steps left it, and
    // since applies to the refresh and the whole read alike.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        QDateTime since;
    };
    const QDateTime start = at(3, 0);
    const std::vector<Step> steps{
        {"nothing", [] {}, start},
        {"new runs: one before the job's newest, two at one moment, one before the start",
         [&] {
             // The fixture's A-12 also starts on day 12 at 09:00, so with the two ties three runs
             // share that moment and must come in the order a whole read gives. A-old lies before
             // the start and must stay out.
             db->saveLog(makeRun(QStringLiteral("A-late"), QStringLiteral("A"), at(11, 20), 2));
             db->saveLog(makeRun(QStringLiteral("A-tie1"), QStringLiteral("A"), at(12, 9)));
             db->saveLog(makeRun(QStringLiteral("A-tie2"), QStringLiteral("A"), at(12, 9), 1));
             db->saveLog(makeRun(QStringLiteral("A-old"), QStringLiteral("A"), at(2, 20)));
         },
         start},
        {"a run written before it finished",
         [&] { db->saveLog(makeRun(QStringLiteral("B-open"), QStringLiteral("B"), at(12, 22), std::nullopt)); }, start},
        {"that run finished",
         [&] { db->saveLog(makeRun(QStringLiteral("B-open"), QStringLiteral("B"), at(12, 22), 3)); }, start},
        {"a job deleted with its runs", [&] { db->deleteJob(makeJob(QStringLiteral("C"))); }, start},
        {"a prune of the oldest runs", [&] { db->deleteLogsBefore(at(5, 0)); }, start},
        {"one run deleted", [&] { sql(QStringLiteral("DELETE FROM execution_logs WHERE id = 'A-8'")); }, start},
        {"the newest row deleted and its row id handed out again",
         [&] {
             // SQLite normally gives a new row the largest rowid plus one, so B-new takes the id
             // of the row just deleted. A refresh that looked only for ids above the highest it
             // had seen would miss it.
             sql(QStringLiteral("DELETE FROM execution_logs WHERE rowid = (SELECT MAX(rowid) FROM execution_logs)"));
             db->saveLog(makeRun(QStringLiteral("B-new"), QStringLiteral("B"), at(12, 23)));
         },
         start},
        {"a change of day: the start moves on", [] {}, at(7, 0)},
        {"the start moves back", [] {}, at(6, 0)},
        {"every run pruned", [&] { db->deleteLogsBefore(at(20, 0)); }, at(6, 0)},
        {"runs again after none", [&] { db->saveLog(makeRun(QStringLiteral("A-again"), QStringLiteral("A"), at(13, 1))); },
         at(6, 0)},
    };
    // A start on day 3 leaves out the three runs of day 2: 33 - 3 = 30.
    RunHistorySnapshot held = whole(start);
    ASSERT_EQ(held.count, 30);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const RunHistorySnapshot base = held;
        held = refresh(base, step.since);
        const RunHistorySnapshot expected = whole(step.since);
        EXPECT_EQ(held.runs, expected.runs);
        EXPECT_EQ(held.count, expected.count);
        EXPECT_EQ(held.since, step.since);
        // The flag follows the visible runs, not the writes. Moving the start to day 7 touches no
        // row but drops the runs of days 5 and 6, so it must be true; the first step must give
        // false.
        EXPECT_EQ(held.changed, held.runs != base.runs);
    }
}

TEST_F(RunHistoryRefreshTest, ReadsOnlyWhatChanged)
{
    const RunHistorySnapshot base = whole(at(3, 0));
    db->saveLog(makeRun(QStringLiteral("A-new"), QStringLiteral("A"), at(12, 20)));
    // The checks below compare buffer addresses: copied Qt lists share their data, so an equal
    // address shows that a list was carried over, which equal contents would not.
    const RunHistorySnapshot next = refresh(base, at(3, 0));
    // The untouched jobs' lists are the ones held, not read again.
    EXPECT_EQ(next.runs.value(QStringLiteral("B")).constData(), base.runs.value(QStringLiteral("B")).constData());
    EXPECT_EQ(next.runs.value(QStringLiteral("C")).constData(), base.runs.value(QStringLiteral("C")).constData());
    EXPECT_EQ(next.runs.value(QStringLiteral("A")).size(), base.runs.value(QStringLiteral("A")).size() + 1);

    // A snapshot never read is read whole.
    const RunHistorySnapshot fresh = refresh(RunHistorySnapshot{}, at(3, 0));
    EXPECT_TRUE(fresh.read);
    EXPECT_EQ(fresh.runs, whole(at(3, 0)).runs);
}

TEST_F(RunHistoryRefreshTest, HoldsEachStoredFormOfARunAsTheFullRecordReadsIt)
{
    // Ids of other forms than this application's, runs still open, and exit codes at the ends of the range.
    const QList<ExecutionLog> runs{
        makeRun(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), QStringLiteral("A"), at(12, 1), 0),
        makeRun(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), QStringLiteral("A"), at(12, 2), 1),
        makeRun(QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}"), QStringLiteral("A"), at(12, 3), std::nullopt),
        makeRun(QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("B"), at(12, 4),
                std::numeric_limits<qint64>::min()),
        makeRun(QStringLiteral("実行-1"), QStringLiteral("B"), at(12, 5), std::numeric_limits<qint64>::max()),
        makeRun(QStringLiteral("open"), QStringLiteral("C"), at(12, 6).addMSecs(999), std::nullopt),
    };
    for (const ExecutionLog& run : runs) {
        db->saveLog(run);
    }
    // A finish without an exit code, and an exit code without a finish.
    sql(QStringLiteral("UPDATE execution_logs SET finishedAt = '2026-07-12 06:00:01.500' WHERE id = 'open'"));
    sql(QStringLiteral("UPDATE execution_logs SET finishedAt = NULL, exitCode = -9 WHERE id = '実行-1'"));

    const RunHistorySnapshot history = whole(at(12, 0));
    qsizetype seen = 0;
    for (auto list = history.runs.cbegin(); list != history.runs.cend(); ++list) {
        for (const RunSummary& run : *list) {
            // The summary's id must turn back into the exact stored text, braces and letter case
            // included, or the lookup fails. The first two ids differ only in case; mixing them up
            // would show in the start times, 01:00 and 02:00.
            const std::optional<ExecutionLog> full = db->fetchLog(run.id.toString());
            ASSERT_TRUE(full) << run.id.toString().toStdString();
            SCOPED_TRACE(full->id.toStdString());
            ++seen;
            EXPECT_EQ(list.key(), full->jobId);
            EXPECT_EQ(run.jobId, full->jobId);
            EXPECT_EQ(QDateTime(run.startedAt), full->startedAt);
            EXPECT_EQ(std::optional<QDateTime>(run.finishedAt), full->finishedAt);
            EXPECT_EQ(std::optional<qint64>(run.exitCode), full->exitCode);
            EXPECT_EQ(run.trigger, full->trigger);
        }
    }
    // The count spans all jobs: A has 3 + 1 runs, B has 2 + 1 and C has 1 + 1, which makes 9.
    EXPECT_EQ(seen, history.count);
    EXPECT_EQ(seen, runs.size() + 3); // and the day's three runs of the fixture
}

} // namespace

/*
 * Checks the asynchronous reads of past runs against a real database in a temporary home. Each
 * read takes a receiver and a callback, the callback fills a local optional, and the test waits on
 * that optional before looking at the outcome. Some tests replace one read function with a
 * blocking or throwing one to see how the store copes. Callbacks capture locals by reference, so a
 * test has to wait for its answers before it returns.
 */
#include "services/jobs/RunHistoryStore.h"

#include "core/model/CronJob.h"
#include "support/HomeDatabase.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QObject>
#include <QThread>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

/** Two jobs on a real database: alpha ran three times (the last still running), beta once, long ago. */
class RunHistoryStoreTest : public ::testing::Test
{
protected:
    RunHistoryStoreTest()
    {
        database = test::openHomeDatabase(home);
        history = std::make_unique<RunHistoryStore>(RunHistoryStore::reads(*database));
        alpha = saveJob(u"alpha"_s);
        beta = saveJob(u"beta"_s);
        saveRun(beta, now.addDays(-30), 0, u"old"_s);
        saveRun(alpha, now.addSecs(-3600), 1, u"first"_s);
        // The newest run of alpha that has ended, which several tests expect as their answer. Its
        // two-line output lets the tail test cut at the line break.
        failed = saveRun(alpha, now.addSecs(-1800), 2, u"second\nline"_s);
        saveRun(alpha, now.addSecs(-60), std::nullopt, QString());
    }

    CronJob saveJob(const QString& name)
    {
        const CronJob job =
            CronJob::create(CronJob::newId(), name, u"*/5 * * * *"_s, u"true"_s, true, CronJob::JobType::Command,
                            std::nullopt, std::nullopt, CronJob::ExecutionPermission::Unrestricted, now);
        database->saveJob(job);
        return job;
    }

    ExecutionLog saveRun(const CronJob& job, const QDateTime& startedAt, std::optional<qint64> exitCode,
                         const QString& output)
    {
        ExecutionLog log =
            ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Scheduled, startedAt);
        // Without an exit code the run stays as created, with no end time and no output, which is
        // how a run still in progress looks to the reads.
        if (exitCode) {
            log.finishedAt = startedAt.addSecs(5);
            log.exitCode = exitCode;
            log.stdout = output;
            log.stderr = u"err "_s + output;
        }
        database->saveLog(log);
        return log;
    }

    /** Waits for the one answer a read hands to `receiver`. */
    template <typename T> static Outcome<T> answer(const std::optional<Outcome<T>>& slot)
    {
        // A non-fatal check, because the fatal form cannot be used in a function that returns a
        // value. After a timeout the line below hands back a default outcome, so the empty slot is
        // not dereferenced.
        EXPECT_TRUE(test::waitUntil([&] { return slot.has_value(); }));
        return slot.value_or(Outcome<T>{});
    }

    test::TempHome home;
    const QDateTime now{QDate(2026, 3, 2), QTime(10, 0)};
    // Members are destroyed in reverse order: the history goes before the database it reads from,
    // and the database before the home that holds its file.
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<RunHistoryStore> history;
    CronJob alpha;
    CronJob beta;
    ExecutionLog failed;
    QObject receiver;
};

TEST_F(RunHistoryStoreTest, RecentRuns_SummariesWithoutOutputFromTheDatabase)
{
    // Fourteen days lie between the two jobs: beta's only run is 30 days old and falls out, while
    // alpha's runs are all from the last hour.
    const QDateTime since = now.addDays(-14);

    std::optional<Outcome<QHash<QString, ExecutionLog>>> last;
    history->lastFinishedByJob(since, &receiver, nullptr, [&](const auto& outcome) { last = outcome; });
    const auto lastByJob = answer(last);
    ASSERT_TRUE(lastByJob.ok()) << lastByJob.error.toStdString();
    ASSERT_EQ(lastByJob.value->keys(), QList<QString>{alpha.id}); // beta's run is too old
    EXPECT_EQ(lastByJob.value->value(alpha.id).id, failed.id);    // the running one has no exit code
    EXPECT_FALSE(lastByJob.value->value(alpha.id).stdout.has_value());

    std::optional<Outcome<RunHistory>> grouped;
    history->runsByJobSince(since, &receiver, nullptr, [&](const auto& outcome) { grouped = outcome; });
    const auto byJob = answer(grouped);
    ASSERT_TRUE(byJob.ok());
    // Grouping by job includes the run still in progress, so alpha has three here although only
    // two have ended.
    ASSERT_EQ(byJob.value->value(alpha.id).size(), 3);
    EXPECT_EQ(byJob.value->value(alpha.id).at(1).id, failed.id); // oldest first
    EXPECT_FALSE(byJob.value->contains(beta.id));

    std::optional<Outcome<QList<ExecutionLog>>> ofJob;
    // With a limit of 2 the answer holds the running run at index 0 and the failed one at index 1.
    // The first run is cut off.
    history->runsOfJob(alpha.id, 2, &receiver, nullptr, [&](const auto& outcome) { ofJob = outcome; });
    const auto newest = answer(ofJob);
    ASSERT_TRUE(newest.ok());
    ASSERT_EQ(newest.value->size(), 2); // newest first, cut at the limit
    EXPECT_EQ(newest.value->at(1).id, failed.id);
}

TEST_F(RunHistoryStoreTest, RunLog_CarriesBothOutputsAndAGoneRunIsNothing)
{
    std::optional<Outcome<std::optional<ExecutionLog>>> found;
    history->runLog(failed.id, &receiver, nullptr, [&](const auto& outcome) { found = outcome; });
    const auto run = answer(found);
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run.value->has_value());
    EXPECT_EQ((*run.value)->stdout, u"second\nline"_s);
    EXPECT_EQ((*run.value)->stderr, u"err second\nline"_s);

    // There are two layers of absence: the slot is empty until the read answers, and the value
    // inside a successful outcome is empty when no run has that id. A new id matches no row, so
    // the read succeeds with nothing.
    std::optional<Outcome<std::optional<ExecutionLog>>> gone;
    history->runLog(ExecutionLog::newId(), &receiver, nullptr, [&](const auto& outcome) { gone = outcome; });
    const auto missing = answer(gone);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value->has_value());
}

TEST_F(RunHistoryStoreTest, RunOutput_IsReadBesideHistoryReadsThatTakeLong)
{
    RunHistoryStore::Reads reads = RunHistoryStore::reads(*database);
    std::atomic_bool released = false;
    std::atomic_int waiting = 0;
    // This replacement holds its worker until the flag is set. The counter shows how many workers
    // have got stuck in it.
    reads.runsByJobSince = [&](const QDateTime&) {
        ++waiting;
        while (!released) {
            QThread::msleep(1);
        }
        return RunHistory();
    };
    // Declared after the flag and the counter, so the store is destroyed before the variables its
    // blocked reads use.
    RunHistoryStore slow(std::move(reads));
    // More long reads than the history has workers.
    for (int i = 0; i < 4; ++i) {
        slow.runsByJobSince(now, &receiver, nullptr, [](const Outcome<RunHistory>&) {});
    }
    // The output reads are requested only once two history reads are known to be blocking.
    // Otherwise they might be answered before any worker was busy, which would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return waiting >= 2; }));
    std::optional<Outcome<std::optional<RunOutputTail>>> tail;
    // The last four characters of both "second\nline" and "err second\nline" are "line", and since
    // text was left out in front, the result must be marked as shortened.
    slow.runTail(failed.id, 4, &receiver, [&](const auto& outcome) { tail = outcome; });
    std::optional<Outcome<std::optional<ExecutionLog>>> run;
    slow.runLog(failed.id, &receiver, nullptr, [&](const auto& outcome) { run = outcome; });
    const bool answered = test::waitUntil([&] { return tail.has_value() && run.has_value(); });
    // Set before the answer is asserted, because a failed assertion returns at once and would
    // leave the workers looping.
    released = true;
    ASSERT_TRUE(answered);
    ASSERT_TRUE(tail->ok() && tail->value->has_value());
    EXPECT_EQ((*tail->value)->stdout, u"line"_s);
    EXPECT_EQ((*tail->value)->stderr, u"line"_s);
    EXPECT_TRUE((*tail->value)->shortened);
    ASSERT_TRUE(run->ok() && run->value->has_value());
    EXPECT_EQ((*run->value)->stdout, u"second\nline"_s);
    slow.waitForReads();
}

TEST_F(RunHistoryStoreTest, FailedRead_ArrivesAsAnErrorAndOnlyTheLatestOfAStreamAnswers)
{
    RunHistoryStore::Reads reads = RunHistoryStore::reads(*database);
    // The message of an exception thrown inside a read must come back as the outcome's error text.
    reads.run = [](const QString&) -> std::optional<ExecutionLog> { throw std::runtime_error("disk I/O error"); };
    RunHistoryStore broken(std::move(reads));
    std::optional<Outcome<std::optional<ExecutionLog>>> result;
    broken.runLog(failed.id, &receiver, nullptr, [&](const auto& outcome) { result = outcome; });
    const auto failure = answer(result);
    EXPECT_FALSE(failure.ok());
    EXPECT_EQ(failure.error, u"disk I/O error"_s);

    // A view switching between runs quickly sees only the run it switched to last.
    NewestWins selection;
    QStringList shown;
    const auto show = [&](const Outcome<std::optional<ExecutionLog>>& outcome) {
        // The first request asks for an id that does not exist, so its answer would show up as "?"
        // if it were delivered.
        shown.append(outcome.ok() && outcome.value->has_value() ? (*outcome.value)->id : u"?"_s);
    };
    history->runLog(ExecutionLog::newId(), &receiver, &selection, show);
    // Both requests share one selection object, and this later one makes the answer to the earlier
    // one obsolete.
    history->runLog(failed.id, &receiver, &selection, show);
    history->waitForReads();
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty(); }));
    // Delivers whatever is still queued after the first answer, so that a superseded answer
    // arriving late would be caught by the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringList{failed.id});
}

TEST_F(RunHistoryStoreTest, Changed_EverySavedOrDeletedRunTellsViewsToReadAgain)
{
    RunHistoryStore watched(RunHistoryStore::reads(*database));
    QSignalSpy changed(&watched, &RunHistoryStore::changed);

    saveRun(beta, now, 0, u"new"_s);
    ASSERT_TRUE(test::waitForCount(changed, 1));
    // The count is taken as it stands and not assumed to be 1, so the deletion has to add a signal
    // of its own.
    const qsizetype afterSave = changed.count();
    // Only beta's run from 30 days ago is older than one day, hence exactly one deletion.
    EXPECT_EQ(database->deleteLogsBefore(now.addDays(-1)), 1);
    EXPECT_TRUE(test::waitForCount(changed, int(afterSave) + 1));
}

} // namespace
} // namespace velmora

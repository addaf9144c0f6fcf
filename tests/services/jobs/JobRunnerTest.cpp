/*
 * Exercises JobRunner by letting real shell commands run in the fixture's home folder and writing
 * to a real database, while the timers for waiting and for saving again are fakes that the tests
 * fire by hand. A test starts a run, lets the event loop turn until the callback delivers a
 * Result, and then compares that result with the stored record, the posted notifications and the
 * running counts. Refusals come back through the same callback as finished runs. Where a test
 * holds a place with a gate file or locks the database, the order of steps matters: the gate or
 * lock has to go before the final state can be checked.
 */
#include "services/jobs/EngineFixture.h"
#include "services/jobs/JobRunner.h"
#include "services/jobs/RunRecordBuilder.h"
#include "storage/sql/Connection.h"
#include "support/FakeTimer.h"
#include "support/LogCapture.h"
#include "support/SignalWait.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora {
namespace {

using Trigger = ExecutionLog::ExecutionTrigger;

// A runner made here calls back into the fixture for the notification setting and draws its timers
// from `waitTimers`, so it must not outlive the fixture. The tests keep it in a local variable for
// that reason.
class JobRunnerTest : public test::EngineFixture
{
protected:
    /** The ids of the stored runs in the order they were written. */
    QStringList storedRunIdsInWriteOrder()
    {
        // The rowid grows with each insert, so it gives the write order even when runs share the
        // same startedAt, which is likely here because the fixture clock stands still during a
        // run.
        return database->writer().read([](Connection& c) {
            QStringList ids;
            Statement statement = c.prepare(QStringLiteral("SELECT id FROM execution_logs ORDER BY rowid"));
            while (statement.step()) {
                ids.append(statement.textAt(0));
            }
            return ids;
        });
    }

    // The notification setting is passed as a function and not as a value, so a test can change
    // `notificationsOn` after the runner has been built.
    std::unique_ptr<JobRunner> makeRunner(RunLimits limits = {})
    {
        return std::make_unique<JobRunner>(*database, clock, notifications, [this] { return notificationsOn; }, limits,
                                           nullptr, waitTimers.factory());
    }

    /** A job that runs until the test creates `file` in the home folder. */
    CronJob gatedJob(const QString& name, const QString& file)
    {
        // The loop looks for the file by its relative name, which works because a job without a
        // folder of its own runs in the home folder, where release() creates it. The name goes
        // into the script unquoted, so it must not contain spaces.
        return saveJob(name, QStringLiteral("while [ ! -e %1 ]; do sleep 0.05; done").arg(file));
    }
    // Opening for writing is enough to create the file, and the temporary QFile closes it again at
    // once. Only its existence counts for the waiting loop.
    void release(const QString& file) { EXPECT_TRUE(QFile(home.filePath(file)).open(QIODevice::WriteOnly)); }

    /** Runs one job to its end and gives the result. */
    JobRunner::Result runToEnd(JobRunner& runner, const CronJob& job, Trigger trigger = Trigger::Manual)
    {
        // The optional tells "not called yet" from any real outcome, a refusal included. A
        // time-out fails the test through the expectation and returns a default Result.
        std::optional<JobRunner::Result> result;
        runner.run(job, trigger, nullptr, [&](const JobRunner::Result& r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30000));
        return result.value_or(JobRunner::Result{});
    }

    // Read through the function given in makeRunner(), so a change takes effect the next time the
    // runner asks.
    bool notificationsOn = true;
    /** The timers of waiting requests and of saving again; they fire only when the test says so. */
    test::FakeTimers waitTimers;
};

TEST_F(JobRunnerTest, RecordsAFailedManualRunAndNotifiesItAtOnce)
{
    const auto runner = makeRunner();
    // The angle brackets must reach the notification body unchanged, and the two streams get
    // different text so that mixing them up would show.
    const CronJob job = saveJob(QStringLiteral("Backup <daily>"), QStringLiteral("echo out; echo err >&2; exit 3"));
    const JobRunner::Result result = runToEnd(*runner, job);

    ASSERT_TRUE(result.log) << (result.error ? result.error->message().toStdString() : "");
    const ExecutionLog& log = *result.log;
    EXPECT_EQ(log.jobId, job.id);
    EXPECT_EQ(log.id, log.id.toUpper());
    EXPECT_EQ(log.trigger, Trigger::Manual);
    EXPECT_EQ(log.exitCode, 3);
    EXPECT_EQ(log.stdout, QStringLiteral("out\n"));
    EXPECT_EQ(log.stderr, QStringLiteral("err\n"));
    EXPECT_EQ(log.executionRuntime, AIRuntimeKind::Bash);
    // Equality after the run holds only because the fixture clock does not advance while the shell
    // works.
    EXPECT_EQ(log.startedAt, clock.now());
    EXPECT_EQ(database->fetchLog(log.id), log) << "the returned record is the stored one";
    // By the time the callback has delivered the result, the job must already have left the
    // counts.
    EXPECT_TRUE(runner->runningJobCounts().isEmpty());

    ASSERT_EQ(notifier.posts().size(), 1);
    EXPECT_EQ(notifier.posts()[0].first, QStringLiteral("Velmora：ジョブの実行に失敗"));
    EXPECT_EQ(notifier.posts()[0].second, QStringLiteral("「Backup <daily>」は終了コード3で失敗しました"));
}

TEST_F(JobRunnerTest, NotifiesOnlyFailedManualRunsStartedWithNotificationsOn)
{
    const auto runner = makeRunner();
    const CronJob failing = saveJob(QStringLiteral("Failing"), QStringLiteral("exit 1"));
    const CronJob fine = saveJob(QStringLiteral("Fine"), QStringLiteral("true"));

    // Two silent cases: a scheduled failure, which is recorded but not posted by the runner, and a
    // manual success.
    EXPECT_EQ(runToEnd(*runner, failing, Trigger::Scheduled).log->exitCode, 1);
    EXPECT_EQ(runToEnd(*runner, fine).log->exitCode, 0);
    EXPECT_TRUE(notifier.posts().isEmpty()) << "scheduled failures are the store's to report";

    // The setting counts as it was when the run was admitted.
    notificationsOn = false;
    std::optional<JobRunner::Result> result;
    runner->run(failing, Trigger::Manual, nullptr, [&](const JobRunner::Result& r) { result = r; });
    // Switched back on before the event loop turns again, so a runner that read the setting at the
    // end of the run would post and break the last check.
    notificationsOn = true;
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(notifier.posts().isEmpty());
}

TEST_F(JobRunnerTest, SuccessfulRunWithoutErrorOutputStoresNoStderr)
{
    const auto runner = makeRunner();
    const ExecutionLog log = *runToEnd(*runner, saveJob(QStringLiteral("Quiet"), QStringLiteral("true"))).log;
    EXPECT_EQ(log.exitCode, 0);
    EXPECT_EQ(log.stdout, QString(QLatin1String("")));
    // Missing error output is an unset optional, in the returned record and again after the round
    // trip through the database.
    EXPECT_FALSE(log.stderr);
    const std::optional<ExecutionLog> stored = database->fetchLog(log.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stdout, QString(QLatin1String(""))) << "empty output is stored as text, not NULL";
    EXPECT_FALSE(stored->stderr);
}

TEST_F(JobRunnerTest, RefusesRestrictedCommandsAndSecondRunsOfAJob)
{
    const auto runner = makeRunner();
    CronJob restricted = saveJob(QStringLiteral("Restricted"), QStringLiteral("true"));
    // Only this copy is changed, after saving, so the refusal must come from the job handed to
    // run() and not from the stored one.
    restricted.executionPermission = CronJob::ExecutionPermission::Restricted;
    const JobRunner::Result refused = runToEnd(*runner, restricted);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message(), QStringLiteral("このシェルジョブには無人実行が許可されていません。"));

    // The half second keeps the first run alive while the second request is made.
    const CronJob slow = saveJob(QStringLiteral("Slow"), QStringLiteral("sleep 0.5"));
    std::optional<JobRunner::Result> first;
    runner->run(slow, Trigger::Manual, nullptr, [&](const JobRunner::Result& r) { first = r; });
    EXPECT_TRUE(runner->isRunning(slow.id)) << "admission counts the run before returning";
    // A second place is free at this moment, so the refusal comes from the job already running and
    // not from a lack of room.
    const JobRunner::Result second = runToEnd(*runner, slow);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->message(), QStringLiteral("このジョブはすでに実行中です。"));
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }, 20000));
    EXPECT_TRUE(first->log);
    EXPECT_FALSE(runner->isRunning(slow.id));
}

TEST_F(JobRunnerTest, RunsAtMostTwoAtOnceAndAWaitingRunTakesTheNextFreePlace)
{
    const auto runner = makeRunner();
    int most = 0;
    // Records the peak at every change of the counts, so even a short moment with three runs would
    // be caught. The runner is also the context object, which ends the connection together with
    // it.
    QObject::connect(runner.get(), &JobRunner::runningJobCountsChanged, runner.get(),
                     [&] { most = std::max(most, runner->runningTotal()); });

    // A and B take the two places, and both requests for C have to wait. The results then arrive
    // in this order: A, B, the refused request for C, and last the run of C itself.
    const CronJob a = saveJob(QStringLiteral("A"), QStringLiteral("true"));
    const CronJob b = gatedJob(QStringLiteral("B"), QStringLiteral("b-go"));
    const CronJob c = gatedJob(QStringLiteral("C"), QStringLiteral("c-go"));
    QList<JobRunner::Result> results;
    const auto collect = [&](const JobRunner::Result& r) { results.append(r); };
    runner->run(a, Trigger::Manual, nullptr, collect);
    runner->run(b, Trigger::Manual, nullptr, collect);
    runner->run(c, Trigger::Manual, nullptr, collect);
    // A second request for C waits too; once C has a place, it is refused.
    runner->run(c, Trigger::Manual, nullptr, collect);
    EXPECT_EQ(runner->runningTotal(), 2);
    EXPECT_FALSE(runner->isRunning(c.id));
    // One timer for each waiting request, not one shared timer.
    ASSERT_EQ(waitTimers.armed().size(), 2);
    for (const test::FakeTimer* timer : waitTimers.armed()) {
        EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(250)) << "a waiting run looks again every 250 ms";
    }

    // A ends and frees a place; nobody takes it until a waiting run looks again.
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 1; }, 30000));
    EXPECT_EQ(runner->runningTotal(), 1);
    // Fires the timers of both requests for C. One takes the place A left, which brings the total
    // back to 2.
    waitTimers.fireArmed();
    EXPECT_EQ(runner->runningTotal(), 2);
    EXPECT_TRUE(runner->isRunning(c.id));
    // C is already running here, yet the other request is not refused: with both places taken it
    // goes on waiting. Whether the job is already running is settled only once a place is free.
    ASSERT_EQ(waitTimers.armed().size(), 1) << "the other request keeps waiting and looks again";

    // B ends: the second request for C finds a place but C already running.
    release(QStringLiteral("b-go"));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 2; }, 30000));
    waitTimers.fireArmed();
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 3; }, 30000));
    ASSERT_TRUE(results.at(2).error);
    // The refusal is delivered while C still runs, which is why it stands before C's own result in
    // the list.
    EXPECT_EQ(results.at(2).error->kind(), ExecutionError::Kind::AlreadyRunning);

    release(QStringLiteral("c-go"));
    ASSERT_TRUE(test::waitUntil([&] { return results.size() == 4; }, 30000));
    EXPECT_EQ(most, 2);
    EXPECT_TRUE(results.at(3).log);
    EXPECT_TRUE(runner->runningJobCounts().isEmpty());
    EXPECT_TRUE(waitTimers.armed().isEmpty());
}

TEST_F(JobRunnerTest, CancelledWaitChangesNothing)
{
    const auto runner = makeRunner();
    // Both jobs wait for the same file, so they fill the two places and a single release ends them
    // together.
    runner->run(gatedJob(QStringLiteral("A"), QStringLiteral("go")), Trigger::Manual);
    runner->run(gatedJob(QStringLiteral("B"), QStringLiteral("go")), Trigger::Manual);
    const CronJob waiting = saveJob(QStringLiteral("C"), QStringLiteral("touch ran"));
    std::optional<JobRunner::Result> result;
    const JobRunner::Ticket ticket =
        runner->run(waiting, Trigger::Manual, nullptr, [&](const JobRunner::Result& r) { result = r; });
    ticket.cancel();
    // Firing after the cancel gives the waiting request its next look, where it must end as
    // cancelled and not queue again.
    waitTimers.fireArmed();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->kind(), ExecutionError::Kind::Cancelled);
    EXPECT_FALSE(runner->isRunning(waiting.id));
    release(QStringLiteral("go"));
    ASSERT_TRUE(test::waitUntil([&] { return runner->runningTotal() == 0; }, 20000));
    // The command would have left this file in the home folder if it had ever started.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("ran"))));
}

TEST_F(JobRunnerTest, CapsOutputAndStopsRunsAtTheTimeLimitWithNotesInOrder)
{
    RunLimits limits;
    // The run is asked to stop after 1.5 seconds and is killed 300 ms later if it is still there,
    // so the test does not have to sit out the 30 second sleep.
    limits.timeLimit = 1500ms;
    limits.killGrace = 300ms;
    const auto runner = makeRunner(limits);
    // Writes 2097152 bytes, twice the capture limit of 1 MB, and then ignores TERM. The ignored
    // signal is inherited by `sleep`, so only the kill after the grace time ends the run.
    const CronJob job = saveJob(QStringLiteral("Flood"),
                                QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' x; trap '' TERM; sleep 30"));
    const ExecutionLog log = *runToEnd(*runner, job).log;
    // A run stopped at the time limit gets 124, not the number of the signal that ended it.
    EXPECT_EQ(log.exitCode, 124);
    // Two limits apply in turn: capture stops after 1 MB, and of that the record keeps only 10240
    // characters.
    EXPECT_EQ(log.stdout, QString(10240, u'x'));
    // The time limit note comes first although the capture limit was reached earlier in the run.
    // The order is fixed and does not follow the events.
    EXPECT_EQ(log.stderr, RunRecordBuilder::timeLimitNote() + RunRecordBuilder::captureNote());
    // The literal text pins the wording as well. It names 60 minutes even though this run was
    // given 1.5 seconds, so the note is not worked out from RunLimits.
    EXPECT_EQ(log.stderr, QStringLiteral("\nVelmora stopped this job after the 60-minute execution limit."
                                         "\nVelmora stopped capturing output after 1 MB per stream."));
}

TEST_F(JobRunnerTest, AJobWhoseFolderIsGoneIsRecordedAsFailedWithoutStarting)
{
    const auto runner = makeRunner();
    CronJob job = saveJob(QStringLiteral("Moved"), QStringLiteral("touch ran"));
    // Set on the copy only; the runner checks the folder of the job it is given.
    job.workingDirectory = home.filePath(QStringLiteral("gone"));
    const ExecutionLog log = *runToEnd(*runner, job).log;
    EXPECT_EQ(log.exitCode, 1);
    EXPECT_EQ(log.stderr, QStringLiteral("Velmora did not start this job because its working folder no longer exists: ")
                              + *job.workingDirectory);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("ran"))));
    EXPECT_TRUE(database->fetchLog(log.id));
    // The run counts as a failed manual run although no process was started, so it is notified
    // like any other.
    EXPECT_EQ(notifier.posts().size(), 1);

    // An existing folder is where the job runs.
    QDir(home.path()).mkpath(QStringLiteral("work"));
    job.workingDirectory = home.filePath(QStringLiteral("work"));
    // `touch` prints nothing, so the empty output fits a command that really ran, and the file
    // below shows in which folder.
    EXPECT_EQ(runToEnd(*runner, job).log->stdout, QString());
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("work/ran"))));
}

TEST_F(JobRunnerTest, BadInputEndsInARecordNotACrash)
{
    const auto runner = makeRunner();
    // A shell killed by a signal is recorded with the bare signal number, 9, and not with 137 as a
    // shell would report it. The prompt jobs end with 127, the usual code for a command that was
    // not found, and their error text must name the tool.
    struct Case
    {
        const char* name;
        CronJob::JobType type;
        const char* command;
        int exitCode;
        const char* stderrPart;
    } cases[] = {
        {"Killed", CronJob::JobType::Command, "kill -KILL $$", 9, nullptr},
        {"No claude", CronJob::JobType::ClaudePrompt, "", 127, "claude"},
        {"No codex", CronJob::JobType::CodexPrompt, "", 127, "codex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CronJob job = saveJob(QString::fromUtf8(c.name), QString::fromUtf8(c.command),
                                    QStringLiteral("* * * * *"), c.type, QStringLiteral("hello"));
        const JobRunner::Result result = runToEnd(*runner, job, Trigger::Scheduled);
        ASSERT_TRUE(result.log);
        EXPECT_EQ(result.log->exitCode, c.exitCode);
        // A null part means the case makes no claim about the error output.
        if (c.stderrPart) {
            EXPECT_TRUE(result.log->stderr.value_or(QString()).contains(QString::fromUtf8(c.stderrPart)));
        }
        EXPECT_TRUE(database->fetchLog(result.log->id));
    }
}

TEST_F(JobRunnerTest, AJobDeletedWhileRunningStillReturnsItsRecordAndLogsTheFailedSave)
{
    const auto runner = makeRunner();
    // Must exist before the run starts, as it has to catch the line written when saving fails.
    test::LogCapture logs;
    const CronJob job = saveJob(QStringLiteral("Doomed"), QStringLiteral("sleep 0.3; exit 2"));
    std::optional<JobRunner::Result> result;
    runner->run(job, Trigger::Manual, nullptr, [&](const JobRunner::Result& r) { result = r; });
    // Happens during the 0.3 second sleep, so the job is gone by the time its record is to be
    // stored.
    database->deleteJob(job);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
    ASSERT_TRUE(result->log);
    EXPECT_EQ(result->log->exitCode, 2);
    EXPECT_FALSE(database->fetchLog(result->log->id));
    // This failure is final: it is logged once as lost, unlike a locked database, where the record
    // is held and tried again.
    EXPECT_EQ(logs.matching(QStringLiteral("Failed to persist execution log for Doomed: ")).size(), 1);
    EXPECT_EQ(notifier.posts().size(), 1) << "a failed manual run is reported even when its record is lost";
    EXPECT_FALSE(runner->isRunning(job.id));
}

TEST_F(JobRunnerTest, RecordsRefusedWhileAnotherProcessHoldsTheDatabaseAreSavedLaterInOrder)
{
    const auto runner = makeRunner();
    // `$RANDOM` makes the output of the two runs differ, so that a swapped or doubled record would
    // show in the comparisons below.
    const CronJob job = saveJob(QStringLiteral("Nightly"), QStringLiteral("echo $RANDOM"));
    const CronJob other = saveJob(QStringLiteral("Other"), QStringLiteral("exit 6"));
    const QString retryLine = QStringLiteral("Execution log for Nightly not saved yet, will retry: database is locked");

    // Another process writes for longer than the busy time-out.
    Connection holder = Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 0);
    // Takes the lock at once and keeps it until the ROLLBACK, so every write the runner tries in
    // between is refused.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    test::LogCapture logs;
    const ExecutionLog first = *runToEnd(*runner, job).log;
    // A record that is not saved yet holds up neither the result nor the job's place.
    EXPECT_FALSE(runner->isRunning(job.id));
    ASSERT_EQ(waitTimers.armed().size(), 1);
    EXPECT_EQ(waitTimers.armed().at(0)->armedDelay, std::chrono::milliseconds(1s));
    // Later records wait behind it without an attempt of their own.
    const ExecutionLog second = *runToEnd(*runner, job).log;
    const ExecutionLog failed = *runToEnd(*runner, other).log;
    // Only Other fails, with exit code 6; the two Nightly runs succeed and post nothing.
    EXPECT_EQ(notifier.posts().size(), 1) << "a failed manual run is told at once, saved or not";
    EXPECT_EQ(logs.matching(retryLine).size(), 1);

    // Still locked: the next attempt fails too and waits twice as long.
    waitTimers.fireArmed();
    // The fired timer is no longer armed, so a count of 1 means that the attempt has failed and a
    // new timer was set. The delay went from 1 to 2 seconds.
    ASSERT_TRUE(test::waitUntil([&] { return waitTimers.armed().size() == 1; }, 30000));
    EXPECT_EQ(waitTimers.armed().at(0)->armedDelay, std::chrono::milliseconds(2s));
    EXPECT_EQ(logs.matching(retryLine).size(), 2) << "one line per failed attempt";
    EXPECT_TRUE(database->fetchLogSummaries(job.id, -1).isEmpty());

    holder.execute(QStringLiteral("ROLLBACK"));
    waitTimers.fireArmed();
    // The run of Other is last in the queue, so once it is stored the two before it must be stored
    // as well.
    ASSERT_TRUE(test::waitUntil([&] { return database->fetchLogSummaries(other.id, -1).size() == 1; }, 30000));
    EXPECT_EQ(database->fetchLog(first.id), first);
    EXPECT_EQ(database->fetchLog(second.id), second);
    EXPECT_EQ(database->fetchLog(failed.id), failed);
    const QStringList order = storedRunIdsInWriteOrder();
    EXPECT_EQ(order, QStringList({first.id, second.id, failed.id}));
    EXPECT_TRUE(waitTimers.armed().isEmpty());
    // That text marks a record given up for good; a delayed one must never be logged that way.
    EXPECT_TRUE(logs.matching(QStringLiteral("Failed to persist")).isEmpty());
}

TEST_F(JobRunnerTest, AtQuitHeldRecordsGetOneLastAttemptInOrder)
{
    const auto runner = makeRunner();
    const CronJob job = saveJob(QStringLiteral("Held"), QStringLiteral("echo $RANDOM"));
    Connection holder = Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 0);
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const ExecutionLog first = *runToEnd(*runner, job).log;
    const ExecutionLog second = *runToEnd(*runner, job).log;
    // The lock has to go before saveHeldRecords(), which makes just one attempt.
    holder.execute(QStringLiteral("ROLLBACK"));

    // The retry timer never fires here: the quit's attempt alone saves them.
    runner->saveHeldRecords();
    // Read without turning the event loop first, so the records must be stored by the time
    // saveHeldRecords() returns.
    EXPECT_EQ(database->fetchLog(first.id), first);
    EXPECT_EQ(database->fetchLog(second.id), second);
    const QStringList order = storedRunIdsInWriteOrder();
    EXPECT_EQ(order, QStringList({first.id, second.id}));
    // The retry timer from the first refusal must be gone too, as nothing is left to save.
    EXPECT_TRUE(waitTimers.armed().isEmpty());
}

TEST_F(JobRunnerTest, AtQuitADatabaseStillLockedLosesTheHeldRecordsAndSaysSo)
{
    const auto runner = makeRunner();
    const CronJob job = saveJob(QStringLiteral("Locked"), QStringLiteral("true"));
    Connection holder = Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 0);
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    runToEnd(*runner, job);
    runToEnd(*runner, job);
    // Started after the two runs, so it holds only what the attempt at quitting logs.
    test::LogCapture logs;
    runner->saveHeldRecords();
    // One line gives the number of lost runs, not one line for each.
    EXPECT_EQ(logs.matching(QStringLiteral("2 finished run(s) not saved before quitting")).size(), 1);
    holder.execute(QStringLiteral("ROLLBACK"));
    // Checked after the lock is gone, so the empty list means the records were really not written.
    EXPECT_TRUE(database->fetchLogSummaries(job.id, -1).isEmpty());
}

} // namespace
} // namespace velmora

/*
 * Checks how JobStore follows the database: its job list, the next executions and the reports of
 * failed scheduled runs. Changes are made through the store or behind its back; either way they
 * reach it through database watches, whose deliveries need the event loop, so the tests wait until
 * the list or the notifier shows them. The store returns an optional error from its writes, so an
 * empty optional means success. Where nothing should happen, settle() gives a wrong delivery time
 * to arrive before the check. Most tests need the store's first delivery to be over before they
 * insert failures, because runs seen then are never reported.
 */
#include "services/jobs/EngineFixture.h"
#include "services/jobs/JobStore.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "storage/sql/Statement.h"
#include "support/FakeLoginItem.h"
#include "support/SignalWait.h"

#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs are mostly written straight into the table, so failure reports can be tested without
// starting processes.
class JobStoreTest : public test::EngineFixture
{
protected:
    JobStoreTest()
        : settingsFile(home.filePath(QStringLiteral("settings.json")))
        , settings(settingsFile, loginItem, clock, {})
    {
    }

    std::unique_ptr<JobStore> makeStore(JobStore::LegacyCleanup cleanup = {})
    {
        auto store = std::make_unique<JobStore>(*database, clock, notifications, &settings, std::move(cleanup));
        // The spy may be attached after construction because the signal arrives only once the
        // event loop turns.
        QSignalSpy ready(store.get(), &JobStore::setupFinished);
        EXPECT_TRUE(test::waitForCount(ready, 1));
        return store;
    }

    /** Inserts failed scheduled runs of a job in one write, each a second newer and its exit code one higher. */
    QStringList insertFailures(const CronJob& job, int count, int exitCode = 1)
    {
        QStringList ids;
        // One write for the whole batch, so the store sees all its runs together and must order
        // the reports itself.
        database->writer().write([&](Connection& connection) {
            for (int i = 0; i < count; ++i) {
                ++m_sequence;
                // Padded to four digits, for example RUN-0007, so the ids sort as text in the
                // order they were made.
                const QString id = QStringLiteral("RUN-%1").arg(m_sequence, 4, 10, QLatin1Char('0'));
                Statement insert = connection.prepare(
                    QStringLiteral("INSERT INTO execution_logs (id, jobId, startedAt, exitCode, trigger) "
                                   "VALUES (?, ?, ?, ?, 'scheduled')"));
                // The sequence goes on across calls, so a later batch is newer even though the
                // clock stands still. If one run exists, a call with count 2 and exit code 5 adds
                // RUN-0002 with code 5 at +2 s and RUN-0003 with code 6 at +3 s.
                insert.bind(1, id).bind(2, job.id).bind(3, clock.now().addSecs(m_sequence)).bind(4, exitCode + i);
                insert.step();
                // Prepending returns the ids newest first.
                ids.prepend(id);
            }
        });
        return ids;
    }

    /** Lets queued deliveries land, then waits until the store shows `count` jobs. */
    void waitForJobs(JobStore& store, qsizetype count)
    {
        // Compares only the size: if the list already has that many jobs it returns at once, so it
        // cannot show that a changed job has arrived.
        EXPECT_TRUE(test::waitUntil([&] { return store.jobs().size() == count; }));
    }

    // The condition is never true, so this always turns the event loop for the full 200 ms.
    void settle() { test::waitUntil([] { return false; }, 200); }

    // The order of these three members matters: `settings` is built from the file and the login
    // item, so both must be declared before it.
    SettingsFile settingsFile;
    test::FakeLoginItem loginItem;
    SettingsStore settings;
    int m_sequence = 0;
};

TEST_F(JobStoreTest, PublishesTheJobListLaterInByteOrderAndOnlyThroughTheDatabase)
{
    saveJob(QStringLiteral("b"), QStringLiteral("true"));
    // In byte order capitals come before small letters, so "B" precedes "b". The job "a" added
    // below lands between them, at index 1.
    saveJob(QStringLiteral("B"), QStringLiteral("true"));
    JobStore store(*database, clock, notifications, &settings);
    EXPECT_TRUE(store.jobs().isEmpty()) << "nothing arrives during construction";
    waitForJobs(store, 2);
    EXPECT_EQ(store.jobs()[0].name, QStringLiteral("B"));

    // Each odd argument has its check below: the name is trimmed, the prompt of a command job is
    // dropped, and the empty folder is stored as unset.
    EXPECT_FALSE(store.addJob(QStringLiteral(" a "), QStringLiteral("* * * * *"), QStringLiteral("true"),
                              CronJob::JobType::Command, QStringLiteral("dropped"), QString(),
                              CronJob::ExecutionPermission::Unrestricted));
    EXPECT_EQ(store.jobs().size(), 2) << "a write reaches the list only through the watch";
    waitForJobs(store, 3);
    const CronJob added = store.jobs()[1];
    EXPECT_EQ(added.name, QStringLiteral("a"));
    EXPECT_EQ(added.id, added.id.toUpper());
    EXPECT_TRUE(added.isActive);
    EXPECT_FALSE(added.prompt);
    EXPECT_FALSE(added.workingDirectory);
    EXPECT_FALSE(added.groupName);
    EXPECT_FALSE(added.tagsText);

    EXPECT_FALSE(store.deleteJob(added));
    // The deleted job stays in the list until the watch delivers, just as an added one is missing
    // until then.
    EXPECT_EQ(store.jobs().size(), 3);
    waitForJobs(store, 2);
}

TEST_F(JobStoreTest, RejectedWritesChangeNothing)
{
    // The folder must exist at this point, or adding the job would already be refused.
    QDir(home.path()).mkpath(QStringLiteral("work"));
    const auto store = makeStore();
    ASSERT_FALSE(store->addJob(QStringLiteral("Job"), QStringLiteral("* * * * *"), QStringLiteral("true"),
                               CronJob::JobType::Command, {}, home.filePath(QStringLiteral("work")),
                               CronJob::ExecutionPermission::Unrestricted));
    waitForJobs(*store, 1);
    const CronJob job = store->jobs()[0];

    const std::optional<JobStore::Error> restricted = store->addJob(
        QStringLiteral("Other"), QStringLiteral("* * * * *"), QStringLiteral("true"), CronJob::JobType::Command, {}, {},
        CronJob::ExecutionPermission::Restricted);
    // `validation` is set when the input itself is refused, which lets a caller tell this from
    // other errors.
    ASSERT_TRUE(restricted && restricted->validation);
    EXPECT_EQ(restricted->validation->kind(), ValidationError::Kind::CommandPermissionRequired);

    // Pausing works even when the folder has gone; resuming checks the whole job again.
    QDir(home.filePath(QStringLiteral("work"))).removeRecursively();
    EXPECT_FALSE(store->toggleJob(job));
    ASSERT_TRUE(test::waitUntil([&] { return !store->jobs()[0].isActive; }));
    // Takes the fresh copy from the list, which is paused by now, so the same call means resume
    // this time.
    const std::optional<JobStore::Error> resumed = store->toggleJob(store->jobs()[0]);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->message,
              QStringLiteral("作業フォルダはホーム（~）または /tmp 配下の既存フォルダを指定してください。"));
    settle();
    ASSERT_EQ(database->fetchAllJobs().size(), 1);
    EXPECT_FALSE(database->fetchAllJobs()[0].isActive);
}

TEST_F(JobStoreTest, AStaleCopyOfADeletedJobIsRefusedAndNeverWrittenBack)
{
    const auto store = makeStore();
    CronJob paused = saveJob(QStringLiteral("Paused"), QStringLiteral("true"));
    paused.isActive = false;
    // Saves the same job again, so the stored row is paused like the copy.
    database->saveJob(paused);
    const CronJob active = saveJob(QStringLiteral("Active"), QStringLiteral("true"));
    const CronJob kept = saveJob(QStringLiteral("Kept"), QStringLiteral("true"));
    // All three must be in the list first; otherwise the later wait for 1 could be met too early.
    waitForJobs(*store, 3);
    // Deleted elsewhere while the copies stay in a sheet, a popover row or an editor.
    database->deleteJob(paused);
    EXPECT_FALSE(store->deleteJob(active));
    waitForJobs(*store, 1);

    CronJob renamed = active;
    renamed.name = QStringLiteral("Renamed");
    // Three ways to save a stale copy. Each must be refused without inserting the missing row
    // again, so after each one only Kept may be in the table.
    const struct
    {
        const char* name;
        std::function<std::optional<JobStore::Error>()> save;
    } cases[] = {
        {"edit", [&] { return store->updateJob(renamed); }},
        {"pause", [&] { return store->toggleJob(active); }},
        {"resume", [&] { return store->toggleJob(paused); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JobStore::Error> error = c.save();
        ASSERT_TRUE(error);
        // The copy itself is valid, so the error carries a message but no validation reason.
        EXPECT_FALSE(error->validation.has_value());
        EXPECT_EQ(error->message, QStringLiteral("このジョブは削除されています。"));
        const QList<CronJob> stored = database->fetchAllJobs();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].id, kept.id);
        EXPECT_EQ(stored[0].name, kept.name);
    }

    // Jobs that exist still save, and new ones are still created.
    CronJob keptRenamed = kept;
    keptRenamed.name = QStringLiteral("Kept 2");
    EXPECT_FALSE(store->updateJob(keptRenamed));
    // The copy is still active, so this pauses the job. It must also keep the new name that was
    // saved just before.
    EXPECT_FALSE(store->toggleJob(keptRenamed));
    EXPECT_FALSE(store->addJob(QStringLiteral("New"), QStringLiteral("* * * * *"), QStringLiteral("true"),
                               CronJob::JobType::Command, {}, {}, CronJob::ExecutionPermission::Unrestricted));
    const QList<CronJob> stored = database->fetchAllJobs();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].name, QStringLiteral("Kept 2"));
    EXPECT_FALSE(stored[0].isActive);
    EXPECT_EQ(stored[1].name, QStringLiteral("New"));
    waitForJobs(*store, 2);
}

TEST_F(JobStoreTest, NextExecutionIsTheEarliestActiveJobFirstByName)
{
    saveJob(QStringLiteral("b"), QStringLiteral("true"), QStringLiteral("0 10 * * *"));
    // Shares 10:00 with "b" although it was saved later, so the tie can only be settled by name.
    const CronJob a = saveJob(QStringLiteral("a"), QStringLiteral("true"), QStringLiteral("0 10 * * *"));
    saveJob(QStringLiteral("Bad"), QStringLiteral("true"), QStringLiteral("not a schedule"));
    CronJob paused = saveJob(QStringLiteral("A paused"), QStringLiteral("true"));
    paused.isActive = false;
    database->saveJob(paused);

    const auto store = makeStore();
    waitForJobs(*store, 4);
    // Today's ten o'clock is the right answer only while the fixture clock stands before 10:00.
    const QDateTime ten = QDateTime(clock.now().date(), QTime(10, 0));
    ASSERT_TRUE(store->nextExecution());
    EXPECT_EQ(store->nextExecution()->jobName, QStringLiteral("a"));
    EXPECT_EQ(store->nextExecution()->date, ten);
    // Four jobs give two entries: the one with the unreadable schedule and the paused one have no
    // next execution.
    EXPECT_EQ(store->nextExecutionByJob().size(), 2);
    EXPECT_EQ(store->nextExecutionFor(a), ten);
    EXPECT_FALSE(store->nextExecutionFor(paused));
}

TEST_F(JobStoreTest, ReportsEachNewFailedScheduledRunOnceAfterTheBaseline)
{
    const CronJob job = saveJob(QStringLiteral("Nightly"), QStringLiteral("true"));
    const CronJob other = saveJob(QStringLiteral("Other"), QStringLiteral("true"));
    insertFailures(job, 1); // already there at start: the baseline
    const auto store = makeStore();
    waitForJobs(*store, 2);
    // Lets the first delivery land, so the run inserted above is taken as the baseline and the
    // later ones count as new.
    settle();
    EXPECT_TRUE(notifier.posts().isEmpty());

    // The exit codes differ throughout this test, so each message can be traced to its run.
    insertFailures(job, 1, 3);
    insertFailures(other, 1, 7);
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 2; }));
    EXPECT_EQ(notifier.posts()[0].first, QStringLiteral("Velmora：ジョブの実行に失敗"));
    EXPECT_EQ(notifier.posts()[0].second, QStringLiteral("「Nightly」は終了コード3で失敗しました"));
    EXPECT_EQ(notifier.posts()[1].second, QStringLiteral("「Other」は終了コード7で失敗しました"));

    // Two in one write: newest first.
    insertFailures(job, 2, 5);
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 4; }));
    EXPECT_EQ(notifier.posts()[2].second, QStringLiteral("「Nightly」は終了コード6で失敗しました"));
    EXPECT_EQ(notifier.posts()[3].second, QStringLiteral("「Nightly」は終了コード5で失敗しました"));

    // Seen while notifications were off: never reported, not even after they are back on.
    settings.setNotificationsEnabled(false);
    insertFailures(job, 1, 9);
    // The run has to be delivered while the setting is still off. Without this pause it could
    // arrive after the setting is back on and be reported.
    settle();
    settings.setNotificationsEnabled(true);
    // A new failure that must be reported: its arrival shows that the watch is working, while the
    // skipped run with code 9 stays silent.
    insertFailures(other, 1, 2);
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 5; }));
    settle();
    EXPECT_EQ(notifier.posts().size(), 5);
    EXPECT_EQ(notifier.posts()[4].second, QStringLiteral("「Other」は終了コード2で失敗しました"));
}

TEST_F(JobStoreTest, AScheduledCommandTheSystemRefusesToStartIsRecordedAndReported)
{
    // One argument longer than the kernel takes: execve fails with E2BIG.
    const CronJob job = saveJob(QStringLiteral("Huge"), QStringLiteral("echo ") + QString(200000, u'x'));
    const auto store = makeStore();
    waitForJobs(*store, 1);
    // The baseline must be in place before the run, or its failure could be taken for an old one.
    settle();
    std::optional<JobRunner::Result> result;
    store->runJob(job, ExecutionLog::ExecutionTrigger::Scheduled, nullptr,
                  [&](const JobRunner::Result& r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000));
    ASSERT_TRUE(result->log);
    EXPECT_EQ(result->log->exitCode, 1);
    const QString stderrText = result->log->stderr.value_or(QString());
    EXPECT_TRUE(stderrText.startsWith(
        QStringLiteral("Velmora could not start this job because the system refused to start it: ")))
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("Argument list too long"))) << stderrText.toStdString();
    EXPECT_EQ(database->fetchLog(result->log->id), result->log);
    // The runner does not post scheduled failures, so this report comes from the store once the
    // watch delivers the stored record. That may be after the callback, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 1; }));
    EXPECT_EQ(notifier.posts()[0].second, QStringLiteral("「Huge」は終了コード1で失敗しました"));
    EXPECT_FALSE(store->runner().isRunning(job.id));
}

TEST_F(JobStoreTest, AFailureThatLeavesTheWindowAndComesBackIsNotReportedAgain)
{
    const CronJob kept = saveJob(QStringLiteral("Kept"), QStringLiteral("true"));
    const CronJob noisy = saveJob(QStringLiteral("Noisy"), QStringLiteral("true"));
    const auto store = makeStore();
    waitForJobs(*store, 2);
    settle();

    insertFailures(kept, 1);
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 1; }));
    // The 50 new runs are all reported, which makes 51 posts with the first one.
    insertFailures(noisy, 50); // pushes the first failure out of the newest 50
    ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == 51; }));
    database->deleteJob(noisy); // its runs go, and the first failure is among the newest again
    // Time for the watch to deliver the shorter list, in which the first failure shows up again.
    settle();
    EXPECT_EQ(notifier.posts().size(), 51);
    // The total alone could hide a swap, so the report for Kept is counted by its exact title and
    // body.
    EXPECT_EQ(notifier.posts().count({NotificationService::failureTitle(),
                                      NotificationService::failureBody(QStringLiteral("Kept"), 1)}),
              1);
}

TEST_F(JobStoreTest, RunsTheLegacyCleanUpOnAWorkerAfterTheWatchesStarted)
{
    saveJob(QStringLiteral("Job"), QStringLiteral("true"));
    QThread* cleanupThread = nullptr;
    // Built directly because makeStore() would wait for the clean-up to end, and the state in
    // between is what counts here.
    JobStore store(*database, clock, notifications, &settings, [&] {
        // Written on the worker and read by the test only after setupFinished has arrived.
        cleanupThread = QThread::currentThread();
        QThread::msleep(300); // the main thread keeps delivering meanwhile
    });
    QSignalSpy finished(&store, &JobStore::setupFinished);
    waitForJobs(store, 1);
    // The job list is already there while the clean-up still sleeps, so the watches did not wait
    // for it.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(test::waitForCount(finished, 1));
    EXPECT_NE(cleanupThread, nullptr);
    EXPECT_NE(cleanupThread, QThread::currentThread());
}

} // namespace
} // namespace velmora

/*
 * Drives the scheduler by hand, with a settable clock and a fake timer that fires only when told
 * to. A test saves jobs, builds the store and the scheduler on them, moves the clock, then fires
 * the timer or sends a wake signal. It then compares the jobs that started and the delay the timer
 * was armed with. Moving the clock alone triggers nothing. Runs are real processes, so tests wait
 * for them to end.
 */
#include "platform/WakeMonitor.h"
#include "services/jobs/EngineFixture.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/VelmoraScheduler.h"
#include "support/FakeTimer.h"
#include "support/SignalWait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora {
namespace {

class VelmoraSchedulerTest : public test::EngineFixture
{
protected:
    /** Builds store and scheduler and lets the job list and the first arming land. */
    void build(qsizetype expectedJobs)
    {
        store = std::make_unique<JobStore>(*database, clock, notifications, nullptr);
        auto fake = std::make_unique<test::FakeTimer>();
        // The scheduler takes ownership of the timer below, so this plain pointer is kept for the
        // tests and is valid only while the scheduler lives.
        timer = fake.get();
        scheduler = std::make_unique<VelmoraScheduler>(*store, clock, &wake, std::move(fake));
        // The signal reports changed counts, not starts, so a job is noted when its id first
        // appears. A job is therefore listed once until the starts are forgotten. The store as
        // context ends the connection when it is destroyed.
        QObject::connect(&store->runner(), &JobRunner::runningJobCountsChanged, store.get(), [this] {
            for (auto it = store->runningJobCounts().cbegin(); it != store->runningJobCounts().cend(); ++it) {
                if (!m_seen.contains(it.key())) {
                    m_seen.insert(it.key());
                    started.append(it.key());
                }
            }
        });
        ASSERT_TRUE(test::waitUntil([&] { return store->jobs().size() == expectedJobs; }));
        settle();
    }

    // The condition is false on purpose: the wait uses its full 150 milliseconds, which gives
    // queued signals and database changes time to arrive.
    void settle() { test::waitUntil([] { return false; }, 150); }

    /** Waits for every started run to end and records to land. */
    void finishRuns()
    {
        // Without this pause, the empty list of running jobs could be seen before a requested run
        // had been counted, and the wait would end too early.
        settle();
        EXPECT_TRUE(test::waitUntil([&] { return store->runningJobCounts().isEmpty(); }, 20000));
    }

    void at(int hour, int minute, int second, int ms = 0)
    {
        // Only the time of day changes. The date stays as the clock has it, so a test that crosses
        // days sets the clock itself.
        clock.set(QDateTime(clock.now().date(), QTime(hour, minute, second, ms)));
    }

    void forgetStarts()
    {
        started.clear();
        m_seen.clear();
    }

    WakeMonitor wake;
    std::unique_ptr<JobStore> store;
    test::FakeTimer* timer = nullptr;
    std::unique_ptr<VelmoraScheduler> scheduler;
    QStringList started;

private:
    QSet<QString> m_seen;
};

TEST_F(VelmoraSchedulerTest, ArmsOneTimerForTheEarliestActiveJob)
{
    saveJob(QStringLiteral("Later"), QStringLiteral("true"), QStringLiteral("30 10 * * *"));
    // The unreadable schedule still counts as a job in the list, but must neither be armed nor
    // keep the other job from being armed.
    saveJob(QStringLiteral("Bad"), QStringLiteral("true"), QStringLiteral("not cron"));
    build(2);
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(30min + 30s)) << "09:59:30 to 10:30";

    saveJob(QStringLiteral("Soon"), QStringLiteral("true"), QStringLiteral("0 10 * * *"));
    settle();
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(30s)) << "a list change re-arms at once";

    // Only 200 milliseconds remain until 10:00, less than the shortest delay.
    at(9, 59, 59, 800);
    scheduler->start();
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(500)) << "never less than half a second";

    for (const CronJob& job : database->fetchAllJobs()) {
        database->deleteJob(job);
    }
    settle();
    at(9, 59, 0);
    saveJob(QStringLiteral("Yearly"), QStringLiteral("true"), QStringLiteral("0 0 1 1 *"));
    settle();
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(24h)) << "long waits are clamped, then re-armed";

    for (const CronJob& job : database->fetchAllJobs()) {
        CronJob paused = job;
        paused.isActive = false;
        database->saveJob(paused);
    }
    settle();
    EXPECT_FALSE(timer->armedDelay) << "nothing active, nothing armed";
}

TEST_F(VelmoraSchedulerTest, RunBeyondTheSearchHorizonIsSoughtAgainDailyAndNotMissed)
{
    // 424 days before the next 29 February: further than the cron search looks ahead.
    clock.set(QDateTime(QDate(2027, 1, 1), QTime(10, 0)));
    const CronJob leap = saveJob(QStringLiteral("Leap"), QStringLiteral("true"), QStringLiteral("0 0 29 2 *"));
    build(1);
    scheduler->start();
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(24h));

    // A tick two months later finds nothing due, as 2027 has no 29 February, and the daily search
    // must go on.
    clock.set(QDateTime(QDate(2027, 3, 1), QTime(10, 0)));
    ASSERT_TRUE(timer->fire());
    finishRuns();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(24h));

    // Just past midnight on the leap day, 365 days after the previous tick. The run was out of
    // reach of the first search and must be found now.
    clock.set(QDateTime(QDate(2028, 2, 29), QTime(0, 0, 0, 300)));
    ASSERT_TRUE(timer->fire());
    finishRuns();
    EXPECT_EQ(started, QStringList({leap.id}));
}

TEST_F(VelmoraSchedulerTest, TickRunsEachDueJobOnceInListOrder)
{
    // Saved before "a" but expected to start after it, so the order of saving does not decide.
    const CronJob b = saveJob(QStringLiteral("b"), QStringLiteral("true"), QStringLiteral("0 10 * * *"));
    const CronJob a = saveJob(QStringLiteral("a"), QStringLiteral("true"), QStringLiteral("*/1 * * * *"));
    const CronJob later = saveJob(QStringLiteral("c"), QStringLiteral("true"), QStringLiteral("5 10 * * *"));
    build(3);
    scheduler->start();
    at(10, 0, 0, 200);
    ASSERT_TRUE(timer->fire());
    finishRuns();
    EXPECT_EQ(started, QStringList({a.id, b.id}));
    EXPECT_EQ(scheduler->lastTickAt(), clock.now());
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(59800)) << "re-armed for the next minute";

    // A tick a moment before the minute finds nothing, and the one after it does.
    forgetStarts();
    // The next minute is 100 milliseconds away, so this tick arms the shortest delay of 500.
    // Counted from 10:00:59.900, that ends at 10:01:00.400, the time used for the next tick.
    at(10, 0, 59, 900);
    ASSERT_TRUE(timer->fire());
    settle();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(500));
    at(10, 1, 0, 400);
    ASSERT_TRUE(timer->fire());
    finishRuns();
    EXPECT_EQ(started, QStringList({a.id}));
    Q_UNUSED(later);
}

TEST_F(VelmoraSchedulerTest, WakeRunsEachMissedJobOnceAndNeverWhatWasDueBeforeStart)
{
    const CronJob everyFive = saveJob(QStringLiteral("Five"), QStringLiteral("true"), QStringLiteral("*/5 * * * *"));
    saveJob(QStringLiteral("Eight"), QStringLiteral("true"), QStringLiteral("0 8 * * *"));
    build(2);
    // The clock is set back to just after 08:00 before starting, so the daily job came due 30
    // seconds before the scheduler began to watch.
    at(8, 0, 30);
    scheduler->start();
    emit wake.didWake();
    finishRuns();
    EXPECT_TRUE(started.isEmpty()) << "08:00 passed before start";

    at(10, 2, 0);
    // Starting again moves the point from which missed runs count to 10:02, which leaves out the
    // 10:00 run.
    scheduler->start();
    at(11, 30, 5); // asleep from 10:02 to 11:30; the monotonic timer never fired
    emit wake.didWake();
    finishRuns();
    // Eighteen five-minute marks passed, from 10:05 to 11:30, and they lead to a single start. The
    // 08:00 job had none in that span.
    EXPECT_EQ(started, QStringList({everyFive.id}));

    forgetStarts();
    // The clock has not moved since the last wake, so those same marks must not count as missed
    // again.
    emit wake.didWake();
    finishRuns();
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(VelmoraSchedulerTest, ARunningJobIsNotRetriedAtThatMinute)
{
    const CronJob slow = saveJob(QStringLiteral("Slow"), QStringLiteral("sleep 1"), QStringLiteral("* * * * *"));
    build(1);
    scheduler->start();
    // Started by hand at 09:59:30 on the test clock. The command sleeps for a real second, so it
    // is still running when the tick for 10:00 comes.
    store->runJobManually(slow);
    at(10, 0, 0, 100);
    ASSERT_TRUE(timer->fire());
    finishRuns();
    EXPECT_EQ(database->fetchLogSummaries(slow.id, -1).size(), 1) << "the scheduled request was refused";
}

TEST_F(VelmoraSchedulerTest, DoesNothingOnceTheStoreIsGone)
{
    saveJob(QStringLiteral("Job"), QStringLiteral("true"));
    build(1);
    scheduler->start();
    ASSERT_TRUE(timer->armedDelay);
    const QDateTime before = scheduler->lastTickAt();
    // The scheduler outlives its store here, so both the wake signal and a new start meet a store
    // that no longer exists.
    store.reset();
    at(10, 5, 0);
    emit wake.didWake();
    settle();
    EXPECT_EQ(scheduler->lastTickAt(), before);
    scheduler->start();
    // Starting without a store must also clear the delay armed earlier, so that no timer is left
    // waiting.
    EXPECT_FALSE(timer->armedDelay);
}

} // namespace
} // namespace velmora

/*
 * Runs jobs through the whole engine, from saved job to scheduler, shell process, execution log
 * and failure notification. Jobs are saved to the database first, the store then loads them, and
 * the scheduler starts the due ones when its timer fires. The first test moves a fake clock and
 * fires a fake timer by hand, so two minutes pass at once. The second uses the system clock and
 * waits for a minute to begin.
 */
#include "platform/WakeMonitor.h"
#include "platform/linux/SystemClock.h"
#include "services/jobs/EngineFixture.h"
#include "services/jobs/JobStore.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/jobs/VelmoraScheduler.h"
#include "support/FakeLoginItem.h"
#include "support/FakeTimer.h"
#include "support/SignalWait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora {
namespace {

// The four token counts add up to the total expected below: 11 + 22 + 3 + 4 = 40.
const QByteArray claudeAnswer =
    R"({"type":"result","result":"All done.","session_id":"SESSION-1","total_cost_usd":0.25,)"
    R"("usage":{"input_tokens":11,"output_tokens":22,"cache_creation_input_tokens":3,"cache_read_input_tokens":4}})";

class EngineEndToEndTest : public test::EngineFixture
{
protected:
    EngineEndToEndTest()
        : settingsFile(home.filePath(QStringLiteral("settings.json")))
        , settings(settingsFile, loginItem, clock, {})
    {
        // The stand-in records how it was called and answers like the real tool.
        installTool(QStringLiteral("claude"), "printf '%s\\n' \"$@\" > \"$HOME/claude-args\"\ncat <<'EOF'\n"
                                                  + claudeAnswer + "\nEOF\n");
    }

    // Summaries give the ids, and each full log is then fetched by id, since the tests also check
    // its output. The result keeps the order of the summaries.
    QList<ExecutionLog> logsOf(const CronJob& job)
    {
        QList<ExecutionLog> logs;
        for (const ExecutionLog& summary : database->fetchLogSummaries(job.id, -1)) {
            logs.append(*database->fetchLog(summary.id));
        }
        return logs;
    }

    // settings is built from the file and the login item, so it must be declared after both.
    SettingsFile settingsFile;
    test::FakeLoginItem loginItem;
    SettingsStore settings;
};

TEST_F(EngineEndToEndTest, DueJobsRunOncePerMinuteAreRecordedAndFailuresNotifiedOnce)
{
    const CronJob echo = saveJob(QStringLiteral("Echo"), QStringLiteral(R"(echo "$0:$HOME:$LANG")"));
    CronJob ask = saveJob(QStringLiteral("Ask"), QString(), QStringLiteral("* * * * *"),
                          CronJob::JobType::ClaudePrompt, QStringLiteral("say 'hi'"));
    // saveJob creates jobs as Unrestricted, so the permission is changed afterwards and the job
    // saved again, before the store loads it.
    ask.executionPermission = CronJob::ExecutionPermission::Restricted;
    database->saveJob(ask);
    const CronJob broken = saveJob(QStringLiteral("Broken"), QStringLiteral("echo bad >&2; exit 4"));
    home.unsetEnv("LANG");

    JobStore store(*database, clock, notifications, &settings);
    WakeMonitor wake;
    auto fake = std::make_unique<test::FakeTimer>();
    // The scheduler takes over the timer, so this plain pointer is kept for firing it and is valid
    // while the scheduler lives.
    test::FakeTimer* timer = fake.get();
    VelmoraScheduler scheduler(store, clock, &wake, std::move(fake));
    // Jobs are loaded in the background; starting earlier could find an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return store.jobs().size() == 3 && timer->armedDelay; }));
    scheduler.start();
    // The fixture's clock stands at 9:59:30, which leaves 30 s to the next full minute.
    EXPECT_EQ(timer->armedDelay, std::chrono::milliseconds(30s));

    for (int minute = 0; minute < 2; ++minute) {
        // The clock must move before the timer fires, because due jobs are found from the clock's
        // time. The passes run at 10:00:00.150 and 10:01:00.150, slightly late as a timer would
        // be.
        clock.set(QDateTime(clock.now().date(), QTime(10, minute, 0, 150)));
        ASSERT_TRUE(timer->fire());
        // Waiting until no job is running keeps one minute's runs from overlapping the next.
        ASSERT_TRUE(test::waitUntil(
            [&] { return logsOf(echo).size() == minute + 1 && logsOf(ask).size() == minute + 1
                         && logsOf(broken).size() == minute + 1 && store.runningJobCounts().isEmpty(); },
            20000));
        ASSERT_TRUE(test::waitUntil([&] { return notifier.posts().size() == minute + 1; }));
    }
    emit wake.didWake(); // nothing new is due within the same minute
    // The condition never holds, so this simply runs the event loop for 300 ms, in which a wrong
    // extra run could start and be logged.
    test::waitUntil([] { return false; }, 300);

    // The newest log comes first, so this is the run of 10:01.
    const ExecutionLog echoRun = logsOf(echo).first();
    EXPECT_EQ(echoRun.trigger, ExecutionLog::ExecutionTrigger::Scheduled);
    EXPECT_EQ(echoRun.exitCode, 0);
    EXPECT_EQ(echoRun.stdout, QStringLiteral("velmora:") + home.path() + QStringLiteral(":ja_JP.UTF-8\n"));
    // A stream without output is stored as no value, not as an empty string.
    EXPECT_FALSE(echoRun.stderr);
    EXPECT_EQ(echoRun.startedAt, QDateTime(clock.now().date(), QTime(10, 1, 0, 150)));
    EXPECT_EQ(echoRun.executionRuntime, AIRuntimeKind::Bash);

    const ExecutionLog askRun = logsOf(ask).first();
    EXPECT_EQ(askRun.exitCode, 0);
    EXPECT_EQ(askRun.stdout, QStringLiteral("All done."));
    EXPECT_EQ(askRun.executionRuntime, AIRuntimeKind::Claude);
    EXPECT_EQ(askRun.aiSessionId, QStringLiteral("SESSION-1"));
    EXPECT_EQ(askRun.aiTotalCostUSD, 0.25);
    EXPECT_EQ(askRun.aiInputTokens, 11);
    EXPECT_EQ(askRun.aiOutputTokens, 22);
    EXPECT_EQ(askRun.aiTotalTokens, 40);
    EXPECT_EQ(askRun.claudeSessionId, QStringLiteral("SESSION-1"));
    EXPECT_EQ(test::readFile(home.filePath(QStringLiteral("claude-args"))),
              "--safe-mode\n--permission-mode\ndontAsk\n--no-session-persistence\n-p\n--output-format\njson\n"
              "say 'hi'\n");

    const ExecutionLog brokenRun = logsOf(broken).first();
    EXPECT_EQ(brokenRun.exitCode, 4);
    EXPECT_EQ(brokenRun.stderr, QStringLiteral("bad\n"));
    EXPECT_EQ(logsOf(echo).size(), 2);
    // One post per minute, both for the failing job; the successful runs post nothing.
    ASSERT_EQ(notifier.posts().size(), 2);
    for (const auto& post : notifier.posts()) {
        EXPECT_EQ(post.first, QStringLiteral("Velmora：ジョブの実行に失敗"));
        EXPECT_EQ(post.second, QStringLiteral("「Broken」は終了コード4で失敗しました"));
    }
}

TEST_F(EngineEndToEndTest, ARealMinuteBoundaryStartsTheDueJob)
{
    SystemClock realClock;
    const CronJob job = saveJob(QStringLiteral("Tick"), QStringLiteral("true"));
    JobStore store(*database, realClock, notifications, &settings);
    VelmoraScheduler scheduler(store, realClock);
    ASSERT_TRUE(test::waitUntil([&] { return store.jobs().size() == 1; }));
    scheduler.start();
    // The next minute can be almost 60 s away, so the limit leaves about 15 s for starting and
    // recording the run.
    ASSERT_TRUE(test::waitUntil([&] { return !database->fetchLogSummaries(job.id, -1).isEmpty(); }, 75000));
    const ExecutionLog run = database->fetchLogSummaries(job.id, -1).first();
    EXPECT_EQ(run.trigger, ExecutionLog::ExecutionTrigger::Scheduled);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.startedAt.time().second(), 5) << "started just after the minute began";
}

} // namespace
} // namespace velmora

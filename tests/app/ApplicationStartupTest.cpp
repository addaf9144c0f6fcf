/*
 * Checks what starting the application does and in which order: first creation, then what start()
 * finishes before it returns, then what arrives on later passes of the event loop. Callbacks on
 * the recording layers note the application's state at the moment a layer is touched. The clock
 * starts at 11:55 and the tests move it themselves, so the expected title of a noon job can be
 * worked out to the minute.
 */
#include "app/AppFixture.h"
#include "core/present/tray/MenuBarPopoverMetrics.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/VelmoraScheduler.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/tray/MenuBarPopoverView.h"
#include "ui/tray/PopoverWindow.h"
#include "ui/tray/TrayController.h"

#include <QApplication>

namespace velmora::test {
namespace {

using ApplicationStartup = AppFixture;

ExecutionLog finishedRun(const CronJob& job, const QDateTime& startedAt)
{
    ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Scheduled,
                                            startedAt);
    log.finishedAt = startedAt.addSecs(1);
    log.exitCode = 0;
    return log;
}

TEST_F(ApplicationStartup, CreatesThenStartsEverythingInOrder)
{
    const CronJob job = saveJob(QStringLiteral("Backup"), QStringLiteral("0 12 * * *"));
    // One run is 40 days old and the other one day, on either side of the 30-day limit checked
    // below, so a cleanup that deletes both or neither fails the test.
    database->saveLog(finishedRun(job, clock.now().addDays(-40)));
    database->saveLog(finishedRun(job, clock.now().addDays(-1)));

    Application* app = nullptr;
    // The scheduler's last tick equals this time until it is started. The clock advances one
    // second before start(), so a different tick time means that the scheduler is running.
    const QDateTime createdAt = clock.now();
    QStringList seen;
    // The callbacks hold app by reference, and it stays null until makeApplication() returns. They
    // may therefore run only from start() on; the log check after creation confirms that neither
    // layer was touched earlier.
    statusItem.onInstall = [&] { seen << QStringLiteral("install popover=%1").arg(app->tray().popover() != nullptr); };
    statusItem.onTitle = [&] {
        // setTitle() appends the title before it calls back, so a size of 1 marks the very first
        // title and later ones add nothing to the list.
        if (statusItem.titles.size() == 1) {
            seen << QStringLiteral("title popover=%1 schedulerStarted=%2 checking=%3")
                        .arg(app->tray().popover() != nullptr)
                        .arg(app->scheduler().lastTickAt() != createdAt)
                        .arg(app->updateChecker().checking());
        }
    };
    databaseChange.onObserved = [&] {
        seen << QStringLiteral("observer schedulerStarted=%1 checking=%2 window=%3")
                    .arg(app->scheduler().lastTickAt() != createdAt)
                    .arg(app->updateChecker().checking())
                    .arg(app->mainWindow() != nullptr);
    };

    app = &makeApplication();
    // Creation: the settings store reads the login item, then the job store, then the scheduler.
    EXPECT_EQ(log, QStringList({u"loginItem.status"_s, u"wakeMonitor.observed"_s}));
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_FALSE(app->tray().countdownTimer().isActive());

    clock.advanceSecs(1);
    app->start();
    // Compared before the event loop has run again, so the tray controller's queued updates are
    // still pending and exactly one title has been set.
    EXPECT_EQ(log, QStringList({u"loginItem.status"_s, u"wakeMonitor.observed"_s, u"statusItem.install"_s,
                                u"statusItem.title"_s, u"databaseChange.observed"_s}));
    EXPECT_EQ(seen, QStringList({u"install popover=0"_s, u"title popover=1 schedulerStarted=0 checking=0"_s,
                                 u"observer schedulerStarted=1 checking=1 window=0"_s}));
    EXPECT_EQ(app->scheduler().lastTickAt(), clock.now());

    // Before the job list arrives: no title, and the popover has its empty-list height.
    EXPECT_EQ(statusItem.titles, QStringList({QString()}));
    EXPECT_EQ(app->tray().popover()->contentSize(), QSize(360, 208));
    EXPECT_EQ(app->tray().popoverView()->parentWidget(), app->tray().popover());

    // The timers run, with their intervals.
    EXPECT_TRUE(app->tray().countdownTimer().isActive());
    // Both intervals are in milliseconds: 30 seconds here, and below 24 × 60 × 60 × 1000, which is
    // one day.
    EXPECT_EQ(app->tray().countdownTimer().interval(), 30000);
    EXPECT_TRUE(app->retentionTimer().isActive());
    EXPECT_EQ(app->retentionTimer().interval(), 86400000);

    // The main window comes on a later turn, shown and marked visible.
    EXPECT_EQ(app->mainWindow(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return app->mainWindow() && app->mainWindow()->isVisible(); }));
    EXPECT_TRUE(app->windowVisibility().isVisible());
    EXPECT_TRUE(app->dockIconShown());

    // The job list arrives: title and popover follow it (noon is 4 min 59 s away).
    ASSERT_TRUE(waitUntil([&] { return statusItem.title() == u" 4m"_s; }));
    // A single job needs less height than the empty list, so the popover shrinks from 208 to 146
    // when the list arrives.
    EXPECT_TRUE(waitUntil([&] { return app->tray().popover()->contentSize() == QSize(360, 146); }));

    // The run older than the retention period went; the recent one stayed.
    EXPECT_TRUE(waitUntil([&] { return database->countLogsBefore(clock.now()) == 1; }));
    // The count of 1 above would fit either run. Finding none older than 30 days shows that the
    // recent one is left.
    EXPECT_EQ(database->countLogsBefore(clock.now().addDays(-30)), 0);

    // One update check asked the release server.
    ASSERT_TRUE(waitUntil([&] { return !app->updateChecker().checking(); }));
    ASSERT_EQ(releaseServer.requests().size(), 1);
    EXPECT_TRUE(releaseServer.requests().first().startsWith("GET /version.json "));
    EXPECT_EQ(app->updateChecker().status().kind, UpdateChecker::StatusKind::Current);
}

TEST_F(ApplicationStartup, TitleCountsDownAndMovesOnWhenTheRunIsDue)
{
    saveJob(QStringLiteral("Noon"), QStringLiteral("0 12 * * *"));
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s; }));

    // The countdown timer's work, without waiting for it.
    clock.advanceSecs(4 * 60);
    // The clock now reads 11:59, one minute before the run.
    app.tray().updateTitle();
    EXPECT_EQ(statusItem.title(), u" 1m"_s);

    // Past the run: " soon" first, then the recomputed next run (tomorrow noon) arrives.
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 30)));
    app.tray().updateTitle();
    // The title is set before the due run is recomputed, and the store's answer comes queued, so "
    // soon" is still there when the call returns. From 12:00:30 to noon the next day is 23 h 59
    // min 30 s, and the seconds are dropped.
    EXPECT_EQ(statusItem.title(), u" soon"_s);
    EXPECT_TRUE(waitUntil([&] { return statusItem.title() == u" 23h59m"_s; }));
}

TEST_F(ApplicationStartup, NoActiveJob_TitleIsEmpty)
{
    const CronJob job = saveJob(QStringLiteral("Noon"), QStringLiteral("0 12 * * *"));
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s; }));
    // An empty result means that the toggle succeeded. With its only job switched off the store
    // has no next run, and the title loses its text.
    ASSERT_FALSE(app.jobStore().toggleJob(job));
    EXPECT_TRUE(waitUntil([&] { return statusItem.title().isEmpty(); }));
}

TEST_F(ApplicationStartup, JobListChange_ResizesThePopover)
{
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() != nullptr; }));
    // Saved through the application's own database service, so the store notices without the test
    // posting a change.
    for (int i = 0; i < 7; ++i) {
        saveJob(QStringLiteral("Job %1").arg(i), QStringLiteral("*/5 * * * *"));
    }
    EXPECT_TRUE(waitUntil([&] { return app.jobStore().jobs().size() == 7; }));
    EXPECT_TRUE(waitUntil([&] {
        return app.tray().popover()->contentSize() == QSize(MenuBarPopoverMetrics::width, MenuBarPopoverMetrics::height(7));
    }));
    // The plain number stands beside the formula because a comparison with height(7) alone would
    // still hold if the formula changed.
    EXPECT_EQ(app.tray().popover()->contentSize().height(), 396);
}

TEST_F(ApplicationStartup, ReleaseServerAnsweringGarbage_ChangesNothingElse)
{
    // Replaces the fixture's valid answer before the start, because start() itself sends the
    // update check.
    releaseServer.respond(200, "not json at all");
    saveJob(QStringLiteral("Noon"), QStringLiteral("0 12 * * *"));
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.updateChecker().status().kind == UpdateChecker::StatusKind::Failed; }));
    EXPECT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s && app.mainWindow(); }));
}

} // namespace
} // namespace velmora::test

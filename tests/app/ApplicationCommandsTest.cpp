/*
 * Drives a started application through menu actions, tray signals and database changes made
 * elsewhere, then checks the window, the posted notifications, the job list and the tray title.
 * The fixture's clock starts at 11:55, so a job due at noon gives the title " 5m". Checks without
 * a wait pin down what must be done by the time a call returns; waits cover what comes on a later
 * pass of the event loop. An EXPECT_FALSE around a wait gives an unwanted effect a short time to
 * show itself.
 */
#include "app/AppFixture.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/VelmoraScheduler.h"
#include "storage/sql/Connection.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/tray/MenuBarPopoverView.h"
#include "ui/tray/PopoverWindow.h"
#include "ui/tray/TrayController.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace velmora::test {
namespace {

// Adds a starting point with the window closed, from which a test can tell whether a command
// brings the window back or leaves it hidden.
class ApplicationCommands : public AppFixture
{
protected:
    /** A started application whose window was shown once and then closed. */
    Application& startWithClosedWindow()
    {
        Application& app = startApplication();
        EXPECT_TRUE(waitUntil([&] { return app.mainWindow() && app.windowVisibility().isVisible(); }));
        // Waiting for the first showing comes before this, because the window is created on a
        // later turn and there would be nothing to close yet. Closing only hides it: mainWindow()
        // still returns the same object, with its view inside.
        app.mainWindow()->close();
        EXPECT_FALSE(app.mainWindow()->isVisible());
        return app;
    }

    MainWindowView* view(Application& app)
    {
        return qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());
    }
};

TEST_F(ApplicationCommands, MenuCommands_PostTheirNamesAfterShowingTheWindow)
{
    struct Case
    {
        MenuCommand command;
        const char* name;
        // True when the notification must already be posted as trigger() returns, false when it
        // may only follow later.
        bool synchronous;
    };
    const Case cases[] = {
        {MenuCommand::NewJob, notification::addJob, true},
        {MenuCommand::NewService, notification::addService, true},
        {MenuCommand::OpenServices, notification::openServices, true},
        // The settings notification waits for the next turn.
        {MenuCommand::OpenSettings, notification::openSettings, false},
    };
    Application& app = startWithClosedWindow();
    MainWindow* window = app.mainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->close();
        // Created anew for each command and after the close, so it counts only what this one
        // trigger posts.
        QSignalSpy posted(&notifications, &AppNotifications::posted);
        // Through the menu bar's own action, which works while the window is hidden.
        window->action(c.command)->trigger();
        EXPECT_TRUE(app.dockIconShown());
        EXPECT_TRUE(app.windowVisibility().isVisible());
        EXPECT_EQ(posted.size(), c.synchronous ? 1 : 0);
        ASSERT_TRUE(waitForCount(posted, 1));
        EXPECT_EQ(posted.takeFirst().first().toString(), QString::fromLatin1(c.name));
        EXPECT_TRUE(window->isVisible());
        // takeFirst() emptied the spy above, so a second post for the same command would be caught
        // within these 50 ms.
        EXPECT_FALSE(waitForCount(posted, 1, 50));
        // The same window every time.
        EXPECT_EQ(app.mainWindow(), window);
    }
    // The view answered each notification.
    EXPECT_EQ(view(app)->sidebarItem(), SidebarItem::Services);
    EXPECT_TRUE(view(app)->showSettings());
}

TEST_F(ApplicationCommands, OpenMainWindowCommand_PostsNothing)
{
    Application& app = startWithClosedWindow();
    QSignalSpy posted(&notifications, &AppNotifications::posted);
    app.mainWindow()->action(MenuCommand::OpenMainWindow)->trigger();
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_FALSE(waitForCount(posted, 1, 100));
}

TEST_F(ApplicationCommands, TrayNewJob_PostsAfterThreeTenthsOfASecond)
{
    Application& app = startWithClosedWindow();
    QSignalSpy posted(&notifications, &AppNotifications::posted);
    QElapsedTimer elapsed;
    elapsed.start();
    emit statusItem.newJobRequested();
    EXPECT_TRUE(app.mainWindow()->isVisible());
    // The window appears at once but the notification must not: it is held back for the delay
    // measured below.
    EXPECT_TRUE(posted.isEmpty());
    ASSERT_TRUE(waitForCount(posted, 1));
    // The bound sits 5 ms below the 300 ms delay, because a Qt timer with default accuracy may
    // fire slightly early.
    EXPECT_GE(elapsed.elapsed(), 295);
    EXPECT_EQ(posted.first().first().toString(), u"velmoraAddJob"_s);
    EXPECT_TRUE(view(app)->showAddSheet());
}

TEST_F(ApplicationCommands, TrayOpenWindow_ShowsTheSameWindow)
{
    Application& app = startWithClosedWindow();
    MainWindow* window = app.mainWindow();
    view(app)->setSidebarItem(SidebarItem::Services);
    window->close();
    EXPECT_FALSE(app.dockIconShown());
    EXPECT_FALSE(app.windowVisibility().isVisible());
    emit statusItem.openWindowRequested();
    EXPECT_EQ(app.mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(app.dockIconShown());
    // The hidden window kept its view and the view its state.
    EXPECT_EQ(view(app)->sidebarItem(), SidebarItem::Services);
}

TEST_F(ApplicationCommands, Reload_WithTheWindowClosed_RereadsWithoutOpeningIt)
{
    Application& app = startWithClosedWindow();
    // Written by another process: this process's watch does not see it.
    auto other = DatabaseService::openInFolder(home.filePath(u"db"_s));
    ASSERT_TRUE(other.service);
    CronJob job = CronJob::create(CronJob::newId(), u"Elsewhere"_s, u"0 12 * * *"_s, u"true"_s, true,
                                  CronJob::JobType::Command, std::nullopt, std::nullopt,
                                  CronJob::ExecutionPermission::Unrestricted, clock.now());
    other.service->saveJob(job);
    // Shows that the new row really goes unnoticed on its own, so that the job found after the
    // reload can be credited to the command.
    EXPECT_FALSE(waitUntil([&] { return !app.jobStore().jobs().isEmpty(); }, 200));

    QSignalSpy posted(&notifications, &AppNotifications::posted);
    app.mainWindow()->action(MenuCommand::ReloadJobs)->trigger();
    // Read without waiting: the list, the next run and the notification must all be in place when
    // trigger() returns. Only the title is waited for, as the tray controller follows the store
    // through a queued connection.
    ASSERT_EQ(app.jobStore().jobs().size(), 1);
    ASSERT_TRUE(app.jobStore().nextExecution());
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), u"velmoraReloadServices"_s);
    EXPECT_FALSE(app.mainWindow()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s; }));
}

TEST_F(ApplicationCommands, Reload_WhenTheReadFails_KeepsTheListAndStillRecomputes)
{
    saveJob(u"Noon"_s, u"0 12 * * *"_s);
    Application& app = startWithClosedWindow();
    // The list must be loaded before the table is broken; otherwise there would be no job to keep
    // and no next run to compare with.
    ASSERT_TRUE(waitUntil([&] { return app.jobStore().jobs().size() == 1 && app.jobStore().nextExecution(); }));
    const QDateTime firstRun = app.jobStore().nextExecution()->date;

    // Another writer breaks the table the reads need.
    Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 5000)
        .execute(u"ALTER TABLE jobs RENAME TO jobs_moved"_s);
    // Proves that the rename makes the read fail, a returned value being the error. Without this
    // check, a reload that still worked would satisfy the size check below just as well.
    ASSERT_TRUE(app.jobStore().reload().has_value());

    // Half a minute past the known run. Recomputing from the kept list must therefore move from
    // noon on 2 March to noon on 3 March, which is firstRun plus one day.
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 30)));
    QSignalSpy posted(&notifications, &AppNotifications::posted);
    app.reloadJobs();
    EXPECT_EQ(app.jobStore().jobs().size(), 1);
    ASSERT_TRUE(app.jobStore().nextExecution());
    EXPECT_EQ(app.jobStore().nextExecution()->date, firstRun.addDays(1));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().first().toString(), u"velmoraReloadServices"_s);
}

TEST_F(ApplicationCommands, ExternalChange_ReloadsTheJobs)
{
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() != nullptr; }));
    auto other = DatabaseService::openInFolder(home.filePath(u"db"_s));
    ASSERT_TRUE(other.service);
    other.service->saveJob(CronJob::create(CronJob::newId(), u"Elsewhere"_s, u"0 12 * * *"_s, u"true"_s, true,
                                           CronJob::JobType::Command, std::nullopt, std::nullopt,
                                           CronJob::ExecutionPermission::Unrestricted, clock.now()));
    EXPECT_FALSE(waitUntil([&] { return !app.jobStore().jobs().isEmpty(); }, 200));

    // post() only queues the signal, so the reload happens on a later pass and has to be waited
    // for.
    databaseChange.post();
    ASSERT_TRUE(waitUntil([&] { return app.jobStore().jobs().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s; }));
}

TEST_F(ApplicationCommands, ExternalChange_WhenTheReadFails_ChangesNothingVisible)
{
    saveJob(u"Noon"_s, u"0 12 * * *"_s);
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return statusItem.title() == u" 5m"_s; }));
    Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 5000)
        .execute(u"ALTER TABLE jobs RENAME TO jobs_moved"_s);
    databaseChange.post();
    // Delivers the queued change now, so that the 200 ms below watch the list after the failed
    // read and not before it.
    QCoreApplication::processEvents();
    // The condition is the unwanted outcome: the wait succeeds as soon as polling sees any count
    // other than 1, which also covers a list that is emptied for a while and then refilled.
    EXPECT_FALSE(waitUntil([&] { return app.jobStore().jobs().size() != 1; }, 200));
    EXPECT_EQ(statusItem.title(), u" 5m"_s);
}

TEST_F(ApplicationCommands, ClosingTheWindow_KeepsTheApplicationAndTheSchedulerRunning)
{
    const CronJob job = saveJob(u"Every minute"_s, u"* * * * *"_s, u"echo ran"_s);
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
    // The scheduler must have armed its timer before the test can fire it by hand further down.
    ASSERT_TRUE(waitUntil([&] { return schedulerTimer->armedDelay.has_value(); }));

    bool runningAfterClose = false;
    // Both timers are set before exec() and run inside it: the window closes at once and the
    // application quits 300 ms later.
    QTimer::singleShot(0, &app, [&] { app.mainWindow()->close(); });
    QTimer::singleShot(300, &app, [&] {
        runningAfterClose = true;
        app.quit();
    });
    // Closing the last window inside the real event loop must not end it; only Quit does.
    EXPECT_EQ(QApplication::exec(), 0);
    // The exit code cannot tell the two endings apart, since a loop ended by closing the last
    // window also returns 0. Only this flag shows that the loop was still running 300 ms later.
    EXPECT_TRUE(runningAfterClose);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_FALSE(app.mainWindow()->isVisible());
    EXPECT_FALSE(app.windowVisibility().isVisible());
    EXPECT_FALSE(app.dockIconShown());

    // The scheduler still starts the job at its minute.
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 56, 1)));
    // The clock has to move before the timer fires: at 11:55 the run of 11:56:00 would not be due,
    // at 11:56:01 it is.
    ASSERT_TRUE(schedulerTimer->fire());
    EXPECT_TRUE(waitUntil([&] { return database->fetchLogSummaries(job.id, -1).size() == 1; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return !app.jobStore().isRunning(job.id); }));
}

TEST_F(ApplicationCommands, PopoverQuitAndTrayQuit_EndTheEventLoop)
{
    Application& app = startApplication();
    for (const auto& trigger : std::initializer_list<std::function<void()>>{
             [&] { emit app.tray().popoverView()->quitRequested(); },
             [&] { emit statusItem.quitRequested(); },
             [&] { app.mainWindow()->action(MenuCommand::Quit)->trigger(); },
         }) {
        // Delayed so that it happens inside exec(); a quit requested before the loop runs would
        // have no effect and the watchdog would end the round instead.
        QTimer::singleShot(50, &app, trigger);
        // Ends the loop with another code when nothing quits.
        QTimer watchdog;
        // The watchdog belongs to one round: its destructor stops it, so it cannot end the loop of
        // the next round with code 1.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
    }
}

TEST_F(ApplicationCommands, Popover_TogglesBesideTheIconAndOpensTheApp)
{
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
    PopoverWindow* popover = app.tray().popover();

    // Without a tray button there is nothing to toggle.
    app.tray().togglePopover();
    EXPECT_FALSE(popover->isVisible());

    statusItem.button = true;
    // The icon's centre is at 700 + 12 = 712, so a popover 360 wide would reach from 532 to 892.
    // Keeping it within 800 moves its left edge to 440. Its top is the icon's lower edge, 24, and
    // 208 is the height for an empty job list.
    statusItem.iconGeometry = QRect(700, 0, 24, 24);
    emit statusItem.clicked();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_FALSE(popover->isNormalWindow());
    // Centred under the icon, then pushed inside the 800-wide offscreen screen.
    EXPECT_EQ(popover->geometry(), QRect(440, 24, 360, 208));

    emit statusItem.clicked();
    EXPECT_FALSE(popover->isVisible());

    // The click that closed a popup arrives again as a tray click right after: it must not reopen it.
    popover->present(statusItem.iconGeometry);
    // Closes the popover without a click on the item, so the next click falls within reopenGuardMs
    // and is swallowed. The click after the guard time plus 50 ms opens it again.
    popover->close();
    emit statusItem.clicked();
    EXPECT_FALSE(popover->isVisible());
    QTest::qWait(PopoverWindow::reopenGuardMs + 50);
    emit statusItem.clicked();
    EXPECT_TRUE(popover->isVisible());

    app.mainWindow()->close();
    // The popover is still open from the last click and the main window is closed, so this one
    // signal has to change both: the controller dismisses the popover first and then asks for the
    // window.
    emit app.tray().popoverView()->openAppRequested();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_TRUE(app.windowVisibility().isVisible());
}

} // namespace
} // namespace velmora::test

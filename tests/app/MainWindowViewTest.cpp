/*
 * Starts the application inside the fixture and checks that its main window's central widget is
 * wired to the application's own stores, toasts and menu commands. Data a test needs goes into the
 * database first; view() then starts the application and hands back the root. The tests act on one
 * side, the root or `application`, and look for the effect on the other, waiting where the result
 * arrives later. The last test stands apart and drives a WindowVisibility without an application.
 */
#include "app/AppFixture.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/shell/WindowVisibility.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/settings/SettingsView.h"
#include "ui/mainwindow/ToastView.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace velmora::test {
namespace {

class MainWindowViewTest : public AppFixture
{
protected:
    // Calls startApplication() each time, so a test calls this once, after filling the database,
    // and keeps the reference. The wait uses EXPECT because ASSERT macros need a function
    // returning void.
    MainWindowView& view()
    {
        Application& app = startApplication();
        EXPECT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
        return *qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());
    }
};

TEST_F(MainWindowViewTest, ShellBuildsTheRootOnceWithItsStoresAndToasts)
{
    const CronJob job = saveJob(u"One"_s, u"0 12 * * *"_s);
    MainWindowView& v = view();
    // Addresses are compared, so an equal copy would not pass.
    EXPECT_EQ(&v.jobStore(), &application->jobStore());
    EXPECT_EQ(&v.toasts(), &application->toasts());
    ASSERT_NE(v.automationStore(), nullptr);
    application->toasts().show(u"hello"_s);
    EXPECT_TRUE(waitUntil([&] { return v.findChild<ToastView*>() != nullptr; }));

    // The history comes from the application's database, off the main thread.
    database->saveLog(ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                           clock.now().addSecs(-60)));
    // The log went straight into the database, so the view is asked to read it; until it has,
    // value() finds nothing for the job and the wait goes on.
    v.refreshLogs();
    EXPECT_TRUE(waitUntil([&] { return v.logsByJob().value(job.id).size() == 1; }));

    // Reopening shows the same root with its state.
    v.setSidebarItem(SidebarItem::Failing);
    application->mainWindow()->close();
    application->openMainWindow();
    EXPECT_EQ(qobject_cast<MainWindowView*>(application->mainWindow()->centralWidget()), &v);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
}

TEST_F(MainWindowViewTest, ShellGivesTheRootTheRealServiceAndRoutineStores)
{
    // The application's launchctl path, answered by a script that records its arguments.
    const QString calls = home.filePath(u"launchctl-calls"_s);
    QFile program(home.filePath(u"no-launchctl"_s));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho \"$@\" >> '" + calls.toUtf8()
                  + "'\n[ \"$1\" = print-disabled ] && { printf 'disabled services = {\\n}\\n'; exit 0; }\nexit 113\n");
    // The script must be closed before it is run: buffered text is written out, and Linux refuses
    // to execute a file still open for writing.
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ManagedService service;
    service.id = ManagedService::newId();
    service.name = u"api"_s;
    service.command = u"serve"_s;
    service.workingDirectory = home.path();
    service.createdAt = clock.now();
    database->saveService(service);

    MainWindowView& v = view();
    ServiceStore* services = v.serviceStore();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->manager().directory(), QFileInfo(database->dbPath()).dir().filePath(u"Services"_s));
    EXPECT_EQ(services->manager().home(), home.path());
    ASSERT_TRUE(waitUntil([&] { return services->statuses().contains(service.id); }, 10000));
    // The script answers `print` with exit status 113, and the store has to read that as a stopped
    // service rather than an error.
    EXPECT_EQ(services->statuses().value(service.id).state, ServiceStatus::State::Stopped)
        << services->statuses().value(service.id).detail.value_or(QString()).toStdString();
    QFile recorded(calls);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recorded.readAll().contains(("print " + services->manager().domain() + u'/' + service.label()).toUtf8()));

    // The menu's reload reaches the same store.
    ASSERT_TRUE(waitUntil([&] { return !services->refreshing(); }));
    // The store was idle just before, so a refresh seen right after this call was started by it.
    application->reloadJobs();
    EXPECT_TRUE(services->refreshing());

    ASSERT_NE(v.claudeRoutineStore(), nullptr);
    EXPECT_TRUE(v.claudeRoutineStore()->routines().isEmpty());
    EXPECT_EQ(v.claudeRoutineStore()->status().kind, ClaudeRoutineStore::ConnectionStatus::Kind::Idle);
}

TEST_F(MainWindowViewTest, MenuCommandsReachTheRoot)
{
    MainWindowView& v = view();
    application->runCommand(MenuCommand::NewJob);
    EXPECT_TRUE(v.showAddSheet());
    ASSERT_NE(v.currentSheet(), nullptr);
    // Dismisses the job sheet so that the next command starts with no sheet open.
    v.currentSheet()->reject();
    application->runCommand(MenuCommand::NewService);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Services);
    EXPECT_TRUE(v.showAddService());
    application->openSettings();
    EXPECT_TRUE(waitUntil([&] { return v.showSettings(); }));
    // The settings sheet is the real one, over the same stores.
    EXPECT_NE(qobject_cast<SettingsView*>(v.currentSheet()), nullptr);
}

TEST(WindowVisibility, SignalsOnlyRealChanges)
{
    // Starts hidden, so the first false is no change. The six values then signal at the second
    // (true), fourth (false) and sixth (true), and the repeats stay silent.
    WindowVisibility visibility;
    QSignalSpy changes(&visibility, &WindowVisibility::visibilityChanged);
    for (const bool value : {false, true, true, false, false, true}) {
        visibility.set(value);
    }
    // ASSERT, because the lines below index three entries.
    ASSERT_EQ(changes.size(), 3);
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
    EXPECT_TRUE(changes[2][0].toBool());
    EXPECT_TRUE(visibility.isVisible());
}

} // namespace
} // namespace velmora::test

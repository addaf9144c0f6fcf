#include "app/AppFixture.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/shell/WindowVisibility.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/settings/SettingsView.h"
#include "ui/mainwindow/ToastView.h"

#include <QSignalSpy>

namespace velmora::test {
namespace {

class MainWindowViewTest : public AppFixture
{
protected:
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
    EXPECT_EQ(&v.jobStore(), &application->jobStore());
    EXPECT_EQ(&v.toasts(), &application->toasts());
    ASSERT_NE(v.automationStore(), nullptr);
    application->toasts().show(u"hello"_s);
    EXPECT_TRUE(waitUntil([&] { return v.findChild<ToastView*>() != nullptr; }));

    // The history comes from the application's database, off the main thread.
    database->saveLog(ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                           clock.now().addSecs(-60)));
    v.refreshLogs();
    EXPECT_TRUE(waitUntil([&] { return v.logsByJob().value(job.id).size() == 1; }));

    // Reopening shows the same root with its state.
    v.setSidebarItem(SidebarItem::Failing);
    application->mainWindow()->close();
    application->openMainWindow();
    EXPECT_EQ(qobject_cast<MainWindowView*>(application->mainWindow()->centralWidget()), &v);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
}

TEST_F(MainWindowViewTest, MenuCommandsReachTheRoot)
{
    MainWindowView& v = view();
    application->runCommand(MenuCommand::NewJob);
    EXPECT_TRUE(v.showAddSheet());
    ASSERT_NE(v.currentSheet(), nullptr);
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
    WindowVisibility visibility;
    QSignalSpy changes(&visibility, &WindowVisibility::visibilityChanged);
    for (const bool value : {false, true, true, false, false, true}) {
        visibility.set(value);
    }
    ASSERT_EQ(changes.size(), 3);
    EXPECT_TRUE(changes[0][0].toBool());
    EXPECT_FALSE(changes[1][0].toBool());
    EXPECT_TRUE(changes[2][0].toBool());
    EXPECT_TRUE(visibility.isVisible());
}

} // namespace
} // namespace velmora::test

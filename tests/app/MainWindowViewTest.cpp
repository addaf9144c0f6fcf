#include "app/AppFixture.h"
#include "services/shell/WindowVisibility.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QLabel>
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

TEST_F(MainWindowViewTest, AnswersEachNotification)
{
    MainWindowView& v = view();
    QSignalSpy editor(&v, &MainWindowView::newJobEditorRequested);
    QSignalSpy serviceForm(&v, &MainWindowView::newServiceFormRequested);
    QSignalSpy refresh(&v, &MainWindowView::servicesRefreshRequested);

    notifications.post(QLatin1String(notification::addJob));
    EXPECT_EQ(editor.size(), 1);
    EXPECT_EQ(v.currentSection(), MainWindowView::Section::Jobs);

    notifications.post(QLatin1String(notification::addService));
    EXPECT_EQ(serviceForm.size(), 1);
    EXPECT_EQ(v.currentSection(), MainWindowView::Section::Services);

    v.selectSection(MainWindowView::Section::Jobs);
    notifications.post(QLatin1String(notification::openServices));
    EXPECT_EQ(v.currentSection(), MainWindowView::Section::Services);
    EXPECT_EQ(serviceForm.size(), 1);

    notifications.post(QLatin1String(notification::reloadServices));
    EXPECT_EQ(refresh.size(), 1);

    EXPECT_FALSE(v.isSettingsOpen());
    notifications.post(QLatin1String(notification::openSettings));
    EXPECT_TRUE(v.isSettingsOpen());
    EXPECT_TRUE(v.findChild<QWidget*>(u"settingsPanel"_s)->isVisible());

    // Names it does not know change nothing.
    notifications.post(u"velmoraSomethingElse"_s);
    notifications.post(u"VelmoraAddJob"_s);
    EXPECT_EQ(editor.size(), 1);
    EXPECT_EQ(refresh.size(), 1);
}

TEST_F(MainWindowViewTest, ShowsTheJobCountsAsTheyChange)
{
    MainWindowView& v = view();
    const QLabel* summary = v.findChild<QLabel*>(u"jobSummaryLabel"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), u"ジョブ 0件（有効 0件）"_s);
    saveJob(u"One"_s, u"0 12 * * *"_s);
    CronJob paused = saveJob(u"Two"_s, u"0 13 * * *"_s);
    paused.isActive = false;
    database->saveJob(paused);
    EXPECT_TRUE(waitUntil([&] { return summary->text() == u"ジョブ 2件（有効 1件）"_s; }));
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

/*
 * Drives the job detail sheet of a running application against a real job database, from opening a
 * job to losing it. Jobs and runs are saved before startApplication, and the tests then wait until
 * the window is visible and its job store has loaded before they call openDetail. A deletion
 * reaches the sheet through the store, either by the store's own deleteJob or by a second database
 * connection followed by a posted change. Store changes and clock ticks are pushed into the views
 * with flush before the sheet is read.
 */
#include "app/AppFixture.h"
#include "services/jobs/JobStore.h"
#include "support/SignalWait.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace velmora::test {
namespace {

class DetailSheetTest : public AppFixture
{
protected:
    // Waits for the window first, since the store is reached through its central widget. The waits
    // use EXPECT_TRUE because a fatal ASSERT does not compile in a function that returns a value.
    MainWindowView& showWindowWithJobs(Application& app)
    {
        EXPECT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
        auto& v = *qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());
        EXPECT_TRUE(waitUntil([&] { return !v.jobStore().jobs().isEmpty(); }));
        return v;
    }
};

TEST_F(DetailSheetTest, AJobRowOpensItsInspectorWhichFollowsTheWindowsClock)
{
    const CronJob job = saveJob(u"Nightly"_s, u"0 12 * * *"_s);
    ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                            clock.now().addSecs(-60));
    run.finishedAt = clock.now().addSecs(-58);
    run.exitCode = 0;
    database->saveLog(run);
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
    auto& v = *qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());
    ASSERT_TRUE(waitUntil([&] { return !v.jobStore().jobs().isEmpty(); }));

    v.openDetail(u"job:"_s + job.id);
    auto* inspector = qobject_cast<JobInspectorView*>(v.detailContent());
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->model().job().id, job.id);
    EXPECT_TRUE(waitUntil([&] { return inspector->model().logs().size() == 1; }));

    // The window's clock reaches the same inspector.
    const QDateTime later = clock.now().addSecs(10);
    v.onClockTick(later);
    v.flush();
    // Comparing pointers shows that the tick updated the existing inspector and did not replace it
    // with a new one.
    EXPECT_EQ(qobject_cast<JobInspectorView*>(v.detailContent()), inspector);
    EXPECT_EQ(inspector->model().now(), later);

    // Its close button closes the sheet.
    inspector->findChild<QAbstractButton*>(u"closeButton"_s)->click();
    EXPECT_EQ(v.detailTarget(), std::nullopt);
}

TEST_F(DetailSheetTest, AJobDeletedThroughTheStoreLeavesItsOpenSheetWithOnlyTheBackground)
{
    const CronJob job = saveJob(u"Nightly"_s, u"0 12 * * *"_s);
    Application& app = startApplication();
    MainWindowView& v = showWindowWithJobs(app);
    v.openDetail(u"job:"_s + job.id);
    QDialog* sheet = v.currentSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->findChild<JobInspectorView*>(), nullptr);

    // The result converts to false when the deletion succeeds, hence ASSERT_FALSE.
    ASSERT_FALSE(v.jobStore().deleteJob(job));
    ASSERT_TRUE(waitUntil([&] { return v.jobStore().jobs().isEmpty(); }));
    v.flush();
    EXPECT_EQ(v.currentSheet(), sheet);
    EXPECT_EQ(v.detailTarget(), u"job:"_s + job.id);
    EXPECT_EQ(v.detailContent(), nullptr);
    // No edit, run or delete button is left to act on the job that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A widget waiting for its deferred deletion is still found by findChild, so the posted
    // deletions have to run before this check.
    EXPECT_EQ(sheet->findChild<JobInspectorView*>(), nullptr);
    EXPECT_TRUE(sheet->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_TRUE(database->fetchAllJobs().isEmpty());
}

TEST_F(DetailSheetTest, AnEditSavedAfterAnotherProcessDeletedTheJobIsRefusedAndWritesNothing)
{
    const CronJob job = saveJob(u"Nightly"_s, u"0 12 * * *"_s);
    Application& app = startApplication();
    MainWindowView& v = showWindowWithJobs(app);
    v.openDetail(u"job:"_s + job.id);
    auto* inspector = qobject_cast<JobInspectorView*>(v.detailContent());
    ASSERT_NE(inspector, nullptr);
    inspector->findChild<QAbstractButton*>(u"editButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<JobFormDialog*>(v.currentSheet()) != nullptr; }));
    auto* editor = qobject_cast<JobFormDialog*>(v.currentSheet());

    // A second service on the same folder plays the other process. Its delete goes past this
    // application's store, which drops the job after databaseChange is posted.
    auto other = DatabaseService::openInFolder(home.filePath(u"db"_s));
    ASSERT_TRUE(other.service);
    other.service->deleteJob(job);
    databaseChange.post();
    ASSERT_TRUE(waitUntil([&] { return v.jobStore().jobs().isEmpty(); }));

    auto* name = editor->findChild<QLineEdit*>(u"nameLineEdit"_s);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, u"Nightly 2"_s);
    editor->findChild<QAbstractButton*>(u"saveButton"_s)->click();
    // The refused save keeps the same editor open, so the typed name is not lost.
    EXPECT_EQ(v.currentSheet(), editor);
    EXPECT_TRUE(editor->findChild<QWidget*>(u"errorBanner"_s)->isVisible());
    EXPECT_EQ(editor->findChild<QLabel*>(u"errorBannerLabel"_s)->text(), u"このジョブは削除されています。"_s);
    EXPECT_TRUE(database->fetchAllJobs().isEmpty());
    EXPECT_TRUE(other.service->fetchAllJobs().isEmpty());
    // This wait is meant to time out: for 200 ms the job must not come back into the store through
    // a late reload.
    EXPECT_FALSE(waitUntil([&] { return !v.jobStore().jobs().isEmpty(); }, 200));
}

} // namespace
} // namespace velmora::test

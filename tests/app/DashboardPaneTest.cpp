#include "app/AppFixture.h"
#include "services/jobs/JobStore.h"
#include "support/SignalWait.h"
#include "ui/dashboard/DashboardPage.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QPointer>
#include <QStackedWidget>

namespace velmora::test {
namespace {

class DashboardPaneTest : public AppFixture
{
protected:
    /** A saved job with one successful run two minutes ago. */
    CronJob jobWithOneRun()
    {
        const CronJob job = saveJob(u"Nightly"_s, u"0 12 * * *"_s);
        ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                                clock.now().addSecs(-120));
        run.finishedAt = clock.now().addSecs(-118);
        run.exitCode = 0;
        database->saveLog(run);
        return job;
    }
};

TEST_F(DashboardPaneTest, TheOverviewShowsTheDashboardWhoseJobRowsOpenTheJobInTheList)
{
    const CronJob job = jobWithOneRun();
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
    auto& v = *qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());

    QPointer<DashboardPage> page = qobject_cast<DashboardPage*>(v.dashboard());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(v.paneStack()->currentIndex(), 0);
    EXPECT_TRUE(v.paneStack()->currentWidget()->isAncestorOf(page));
    // The page follows the root: the job list and the loaded history reach it without a rebuild.
    ASSERT_TRUE(waitUntil([&] {
        return page->inputs().jobs.size() == 1 && page->inputs().logsByJob.value(job.id).size() == 1;
    }));
    // Its figures follow, computed off the main thread.
    ASSERT_TRUE(waitUntil([&] {
        return page->evaluation() && page->evaluation()->data.logsByJob.value(job.id).size() == 1;
    }));

    // A job row of the dashboard: the page goes with the overview, the list shows the job's sheet.
    page->inputs().onOpenJob(job);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);
    EXPECT_EQ(v.detailTarget(), u"job:"_s + job.id);
    EXPECT_NE(qobject_cast<JobInspectorView*>(v.detailContent()), nullptr);
    EXPECT_EQ(v.dashboard(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

TEST_F(DashboardPaneTest, TheWindowsSelectionAndSortComputeNoFiguresItsClockDoes)
{
    const CronJob job = jobWithOneRun();
    Application& app = startApplication();
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }));
    auto& v = *qobject_cast<MainWindowView*>(app.mainWindow()->centralWidget());
    QPointer<DashboardPage> page = qobject_cast<DashboardPage*>(v.dashboard());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return page->evaluation() && page->evaluation()->data.logsByJob.value(job.id).size() == 1;
    }));
    const auto settle = [&] {
        v.flush();
        page->waitForUpdate();
        QCoreApplication::processEvents();
    };
    settle();
    const int evaluations = page->evaluationCount();

    // Each of these renews the window's list model, which the dashboard does not read.
    v.setSort(JobSort::Name, false);
    settle();
    v.setSelectedItemID(u"job:"_s + job.id);
    settle();
    EXPECT_EQ(page->evaluationCount(), evaluations);
    EXPECT_EQ(v.dashboard(), page.data());

    v.onClockTick(clock.now().addSecs(10));
    settle();
    EXPECT_EQ(page->evaluationCount(), evaluations + 1);
    EXPECT_EQ(page->evaluation()->data.now, clock.now().addSecs(10));
}

} // namespace
} // namespace velmora::test

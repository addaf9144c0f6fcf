#include "app/AppFixture.h"
#include "services/jobs/JobStore.h"
#include "support/SignalWait.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QAbstractButton>

namespace velmora::test {
namespace {

class DetailSheetTest : public AppFixture
{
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
    EXPECT_EQ(qobject_cast<JobInspectorView*>(v.detailContent()), inspector);
    EXPECT_EQ(inspector->model().now(), later);

    // Its close button closes the sheet.
    inspector->findChild<QAbstractButton*>(u"closeButton"_s)->click();
    EXPECT_EQ(v.detailTarget(), std::nullopt);
}

} // namespace
} // namespace velmora::test

#include "core/model/CronJob.h"
#include "core/present/mainwindow/SidebarFigures.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/launchd/FakeServiceRunner.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/routines/RoutineTestDoubles.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/HomeDatabase.h"
#include "support/MainWindowFixture.h"
#include "support/RecordingNotifier.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/SidebarRow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

// Runs in UTC.
namespace velmora::test {
namespace {

using namespace Qt::StringLiterals;

/** The root with its real views, the clock at 12:00 UTC. */
class SidebarTest : public MainWindowFixture
{
protected:
    SidebarTest()
        : MainWindowFixture({.start = QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc())})
    {
    }

    ~SidebarTest() override { finishRuns(); }

    MainWindowView& showView()
    {
        buildView();
        view->resize(1000, 700);
        present();
        EXPECT_TRUE(waitUntil([&] {
            return view->serviceStore() && !view->serviceStore()->refreshing() && view->automationStore()
                   && view->automationStore()->automations().size() == automationSource->automations.size();
        }));
        settle();
        return *view;
    }

    CronJob saveJob(const QString& name, bool active = true, const QString& command = u"true"_s)
    {
        CronJob job = CronJob::create(CronJob::newId(), name, u"*/5 * * * *"_s, command, active,
                                      CronJob::JobType::Command, std::nullopt, std::nullopt,
                                      CronJob::ExecutionPermission::Unrestricted, clock.now());
        database->saveJob(job);
        return job;
    }

    void saveRun(const QString& jobId, const QDateTime& start, int exitCode)
    {
        ExecutionLog log =
            ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Scheduled, start);
        log.finishedAt = start.addSecs(3);
        log.exitCode = exitCode;
        database->saveLog(log);
    }

    Sidebar* sidebar() const { return view->findChild<Sidebar*>(u"sidebar"_s); }
    SidebarRow* row(SidebarItem item) const { return sidebar()->row(item); }
};

CodexAutomation automation(const QString& id, const QString& status, const QList<QDateTime>& runs = {})
{
    CodexAutomation a;
    a.id = id;
    a.name = u"automation "_s + id;
    a.status = status;
    for (const QDateTime& date : runs) {
        a.runs.append({date, CodexAutomationRunOutcome::Success, u"/runs/"_s + id, std::nullopt});
    }
    return a;
}

QString accessibleText(QWidget* widget, QAccessible::Text t)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(t) : u"<none>"_s;
}

TEST_F(SidebarTest, Figures_MatchTheStoresAndTheHistory)
{
    const CronJob broken = saveJob(u"broken"_s);
    const CronJob paused = saveJob(u"paused"_s, false);
    const CronJob fine = saveJob(u"fine"_s);
    waitForJobs(3);
    const QDateTime now = clock.now();
    saveRun(broken.id, now.addSecs(-3600), 1);
    saveRun(fine.id, now.addDays(-7), 0);             // exactly at the cutoff: counts
    saveRun(fine.id, now.addDays(-7).addSecs(-1), 0); // one second earlier: does not
    saveRun(fine.id, now.addSecs(-60), 0);
    automationSource->automations = {automation(u"on"_s, u"active"_s, {now.addDays(-2)}),
                                     automation(u"off"_s, u"PAUSED"_s, {now.addDays(-9)})};
    ManagedService service;
    service.id = ManagedService::newId();
    service.name = u"api"_s;
    service.command = u"serve"_s;
    service.workingDirectory = home.path();
    service.createdAt = clock.now();
    database->saveService(service);

    MainWindowView& v = showView();
    const QMap<SidebarItem, std::optional<qsizetype>> expected{
        {SidebarItem::Overview, std::nullopt}, {SidebarItem::AllJobs, 5},     {SidebarItem::Running, 0},
        {SidebarItem::Failing, 1},             {SidebarItem::Paused, 2},      {SidebarItem::Automations, 2},
        {SidebarItem::Services, 1},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(toString(it.key()).toStdString());
        SidebarRow* r = row(it.key());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count(), it.value());
        // The badge a row shows is the model's own figure.
        if (it.key() != SidebarItem::Overview && it.key() != SidebarItem::Automations
            && it.key() != SidebarItem::Services) {
            EXPECT_EQ(r->count(), std::optional(v.model().scopeCounts.value(it.key())));
        }
        EXPECT_EQ(accessibleText(r, QAccessible::Name), sidebarItemLabel(it.key()));
        EXPECT_EQ(accessibleText(r, QAccessible::Value), it.value() ? QString::number(*it.value()) : QString());
        EXPECT_EQ(r->hasAlertBadge(), it.key() == SidebarItem::Failing);
        EXPECT_TRUE(SymbolProvider::has(sidebarItemSystemImage(it.key())));
    }
    EXPECT_EQ(sidebar()->statusText(), u"2件のジョブを予約中"_s);
    EXPECT_EQ(sidebar()->statusColor(), ThemeColor::Success);
    // Three job runs from the cutoff on, and the automation's run of two days ago.
    EXPECT_EQ(sidebar()->footerText(), u"4回実行 · 7日間"_s);

    // A service added later shows without any change of the window's own state.
    ManagedService second = service;
    second.id = ManagedService::newId();
    second.name = u"worker"_s;
    database->saveService(second);
    (void)v.serviceStore()->refresh();
    EXPECT_TRUE(waitUntil([&] { return row(SidebarItem::Services)->count() == std::optional<qsizetype>(2); }));

    // A day later the run at the old cutoff has left the window; the automation's run is still in it.
    // The model counts them on its worker: the footer follows once it lands.
    v.onClockTick(now.addDays(1));
    EXPECT_TRUE(waitUntil([&] { return sidebar()->footerText() == u"3回実行 · 7日間"_s; }));

    // Deleting the broken job takes its failure out of the badge, which falls back to a plain zero.
    ASSERT_FALSE(store->deleteJob(broken).has_value());
    waitForJobs(2);
    settle();
    EXPECT_EQ(row(SidebarItem::Failing)->count(), std::optional<qsizetype>(0));
    EXPECT_FALSE(row(SidebarItem::Failing)->hasAlertBadge());
    EXPECT_EQ(row(SidebarItem::AllJobs)->count(), std::optional<qsizetype>(4));
}

TEST_F(SidebarTest, Click_SelectsTheDestinationAndClearsTheListSelection)
{
    const CronJob job = saveJob(u"alpha"_s);
    waitForJobs(1);
    MainWindowView& v = showView();
    EXPECT_TRUE(row(SidebarItem::Overview)->isSelected());
    QAccessibleInterface* overview = QAccessible::queryAccessibleInterface(row(SidebarItem::Overview));
    EXPECT_TRUE(overview->state().selected);

    v.setSelectedItemID(u"job:"_s + job.id);
    // Far from the label and the badge: the whole row takes the click.
    SidebarRow* failing = row(SidebarItem::Failing);
    const SidebarRow::Geometry g = failing->geometry();
    QTest::mouseClick(failing, Qt::LeftButton, {}, QPoint(qRound(g.label.right()) + 2, 3));
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_TRUE(failing->isSelected());
    EXPECT_FALSE(row(SidebarItem::Overview)->isSelected());
    EXPECT_FALSE(overview->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(failing)->state().selected);

    // The same row again keeps the destination and clears a new selection.
    v.setSelectedItemID(u"job:"_s + job.id);
    QSignalSpy destinations(&v, &MainWindowView::sidebarItemChanged);
    QTest::mouseClick(failing, Qt::LeftButton, {}, failing->rect().center());
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_EQ(destinations.count(), 0);

    // A destination chosen elsewhere (a search typed on the overview, the dashboard) moves the highlight.
    v.setSidebarItem(SidebarItem::Services);
    EXPECT_TRUE(row(SidebarItem::Services)->isSelected());
    EXPECT_FALSE(failing->isSelected());

    // The keyboard: Return on a row the user tabbed to chooses it instead of opening the list's selection.
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.setSelectedItemID(u"job:"_s + job.id);
    row(SidebarItem::Paused)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row(SidebarItem::Paused), Qt::Key_Return);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Paused);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_EQ(v.currentSheet(), nullptr);

    // Assistive technology presses the row through its action.
    QAccessible::queryAccessibleInterface(row(SidebarItem::AllJobs))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);

    // A focus the window parked on a row leaves Return to the list: it opens the selected job.
    v.setSelectedItemID(u"job:"_s + job.id);
    row(SidebarItem::Overview)->setFocus(Qt::ActiveWindowFocusReason);
    QTest::keyClick(row(SidebarItem::Overview), Qt::Key_Return);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);
    EXPECT_EQ(v.detailTarget(), std::optional(u"job:"_s + job.id));
}

TEST_F(SidebarTest, SettingsButton_OpensTheSettings)
{
    MainWindowView& v = showView();
    QAbstractButton* gear = sidebar()->settingsButton();
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->objectName(), u"sidebarSettingsButton"_s);
    EXPECT_EQ(accessibleText(gear, QAccessible::Name), u"設定"_s);
    EXPECT_TRUE(gear->toolTip().isEmpty());
    EXPECT_EQ(gear->size(), QSize(29, 29));
    QTest::mouseClick(gear, Qt::LeftButton);
    EXPECT_TRUE(v.showSettings());
    EXPECT_NE(v.currentSheet(), nullptr);
}

TEST_F(SidebarTest, Status_FollowsRunsInProgress)
{
    const CronJob job = saveJob(u"long"_s, true, gatedCommand(u"long"_s));
    saveJob(u"idle"_s);
    waitForJobs(2);
    MainWindowView& v = showView();
    EXPECT_EQ(sidebar()->statusText(), u"2件のジョブを予約中"_s);
    EXPECT_EQ(sidebar()->footerText(), u"0回実行 · 7日間"_s);

    (void)store->runJobManually(job);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(job.id); }));
    // The list is evaluated on a worker: the sidebar follows once it lands.
    EXPECT_TRUE(waitUntil([&] { return sidebar()->statusText() == u"1件のジョブを実行中"_s; }));
    EXPECT_EQ(sidebar()->statusColor(), ThemeColor::Info);
    EXPECT_EQ(row(SidebarItem::Running)->count(), std::optional<qsizetype>(1));

    release(gates.first());
    ASSERT_TRUE(waitUntil([&] { return store->runningJobCounts().isEmpty(); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return sidebar()->statusText() == u"2件のジョブを予約中"_s; }));
    EXPECT_EQ(sidebar()->statusColor(), ThemeColor::Success);
    EXPECT_EQ(row(SidebarItem::Running)->count(), std::optional<qsizetype>(0));
    // The finished run appears with the next history load.
    v.refreshLogs();
    settle();
    EXPECT_EQ(sidebar()->footerText(), u"1回実行 · 7日間"_s);
}

TEST_F(SidebarTest, Layout_FixedColumnWithUntruncatedLabelsBesideLargeBadges)
{
    MainWindowView& v = showView();
    EXPECT_EQ(sidebar()->width(), Sidebar::columnWidth);
    EXPECT_EQ(sidebar()->height(), v.height());
    // The footer sits at the bottom, the rows in sidebar order from the top.
    QWidget* footer = sidebar()->findChild<QWidget*>(u"sidebarFooter"_s);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->mapTo(sidebar(), QPoint(0, footer->height())).y(), sidebar()->height());
    int lastBottom = 0;
    for (const SidebarItem item : allSidebarItems()) {
        SidebarRow* r = row(item);
        const QRect inSidebar(r->mapTo(sidebar(), QPoint(0, 0)), r->size());
        EXPECT_GE(inSidebar.top(), lastBottom) << toString(item).toStdString();
        EXPECT_EQ(inSidebar.left(), 12);
        EXPECT_EQ(inSidebar.width(), Sidebar::columnWidth - 24);
        lastBottom = inSidebar.bottom();
        // Four-digit job counts and three-digit automation and service counts leave room for the whole label.
        const bool stores = item == SidebarItem::Automations || item == SidebarItem::Services;
        r->setCount(item == SidebarItem::Overview ? std::nullopt : std::optional<qsizetype>(stores ? 999 : 9999));
        const SidebarRow::Geometry g = r->geometry();
        EXPECT_GE(g.label.width(), QFontMetricsF(VelmoraTheme::ui(15, FontWeight::Semibold)).horizontalAdvance(r->label()))
            << toString(item).toStdString();
        if (r->count()) {
            EXPECT_LE(g.label.right(), g.badge.left());
            EXPECT_LE(g.badge.right(), r->width() - 12);
        }
    }
    EXPECT_LT(lastBottom, footer->mapTo(sidebar(), QPoint(0, 0)).y());
}

} // namespace
} // namespace velmora::test

/*
 * Drives the main window's root view against a real database in a temporary home, with test
 * doubles for the clock, the service runner, notifications and the run history. The fixture's gate
 * stands in front of history reads: it counts them, records the start of the range asked for, and
 * can hold them until a test answers by index. Inspectors, editors and dashboards are replaced by
 * plain widgets whose inputs and callbacks are recorded. Store updates and model evaluations
 * arrive asynchronously, so tests wait for a condition or call flush() before they check.
 */
#include "core/model/CronJob.h"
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
#include "support/RecordingPrompter.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/PlaceholderSheet.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/PlaceholderView.h"
#include "ui/servicesview/ServicesView.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

// Runs in UTC, so local wall times and instants agree.
namespace velmora::test {
namespace {

using namespace Qt::StringLiterals;
using Logs = RunHistory;

/** Inspectors and editors that record how the root built and fed them. */
struct RecordedViews
{
    struct Inspector
    {
        // Turns null when the widget is destroyed, so a test can see that the view discarded it
        // without touching freed memory.
        QPointer<QWidget> widget;
        QString id;
        QDateTime now;
        int updates = 0;
        // Only the set that belongs to the kind of target is filled; the other one stays empty and
        // must not be called.
        MainWindowView::JobInspectorActions jobActions;
        MainWindowView::AutomationInspectorActions automationActions;
    };
    QList<Inspector> inspectors;
    // One entry for each editor that was built: empty when it was opened to add a job, otherwise
    // the job being edited.
    QList<std::optional<CronJob>> editors;
    struct Dashboard
    {
        QPointer<QWidget> widget;
        // Starts with the inputs the dashboard was built from and grows by one on every update, so
        // last() is what the dashboard would show now.
        QList<DashboardInputs> inputs;
    };
    QList<Dashboard> dashboards;
};

// Builds an active automation. Without a recurrence rule it has no schedule, which is enough for
// tests that only need it to exist.
CodexAutomation rootAutomation(const QString& id, const QString& rrule = QString())
{
    CodexAutomation a;
    a.id = id;
    a.name = u"automation "_s + id;
    a.status = u"ACTIVE"_s;
    a.rrule = rrule;
    return a;
}

class MainWindowRootTest : public MainWindowFixture
{
protected:
    MainWindowRootTest()
        : MainWindowFixture({.start = QDateTime(QDate(2026, 3, 20), QTime(12, 0)), .gatedHistory = true})
    {
    }

    ~MainWindowRootTest() override
    {
        // The recording views below go before the fixture's own members.
        gate.releaseAll();
        // The view's callbacks capture this fixture and write to recorded. C++ destroys the
        // members of the derived class before those of the base, so the view, which the base owns,
        // has to go here while recorded still exists. The gate is opened first so that no held
        // read is left waiting.
        view.reset();
    }

    MainWindowView& makeView()
    {
        MainWindowView::Views views;
        views.jobEditor = [this](const std::optional<CronJob>& editing, QWidget* parent) -> QDialog* {
            recorded.editors.append(editing);
            return new QDialog(parent);
        };
        views.jobInspector = [this](const CronJob& job, const QDateTime& now, MainWindowView::JobInspectorActions actions,
                                    QWidget* parent) -> QWidget* {
            auto* widget = new QWidget(parent);
            // The id gets the same prefix the view uses for list items, so recorded ids compare
            // directly with detailTarget() and selectedItemID().
            recorded.inspectors.append({widget, u"job:"_s + job.id, now, 0, std::move(actions), {}});
            return widget;
        };
        views.updateJobInspector = [this](QWidget* widget, const CronJob&, const QDateTime& now) {
            for (RecordedViews::Inspector& inspector : recorded.inspectors) {
                // Matches by widget, so an update meant for an inspector that was discarded
                // earlier cannot be booked on the current one.
                if (inspector.widget == widget) {
                    inspector.now = now;
                    ++inspector.updates;
                }
            }
        };
        views.automationInspector = [this](const CodexAutomation& rootAutomation, const QDateTime& now,
                                           MainWindowView::AutomationInspectorActions actions,
                                           QWidget* parent) -> QWidget* {
            auto* widget = new QWidget(parent);
            recorded.inspectors.append({widget, u"automation:"_s + rootAutomation.id, now, 0, {}, std::move(actions)});
            return widget;
        };
        views.servicesView = servicesBuilder;
        views.dashboard = [this](const DashboardInputs& inputs, QWidget* parent) -> QWidget* {
            auto* widget = new QWidget(parent);
            recorded.dashboards.append({widget, {inputs}});
            return widget;
        };
        views.updateDashboard = [this](QWidget* widget, const DashboardInputs& inputs) {
            for (RecordedViews::Dashboard& dashboard : recorded.dashboards) {
                if (dashboard.widget == widget) {
                    dashboard.inputs.append(inputs);
                }
            }
        };
        MainWindowView& v = buildView(std::move(views));
        v.resize(1100, 700);
        return v;
    }

    /** Shows the root as the shell does and waits for the loads that showing starts. */
    MainWindowView& showView()
    {
        // The order matters: the view must exist before it is presented, and settle() has to come
        // last because it waits for what presenting started.
        MainWindowView& v = makeView();
        present();
        settle();
        return v;
    }

    // Writes straight to the database and returns at once. The job store learns of the row later,
    // so a test that needs it in the list calls waitForJobs with the expected total.
    CronJob saveJob(const QString& name, bool active = true, std::optional<QString> folder = std::nullopt)
    {
        CronJob job = CronJob::create(CronJob::newId(), name, u"*/5 * * * *"_s, u"echo "_s + name, active,
                                      CronJob::JobType::Command, std::nullopt, std::move(folder),
                                      CronJob::ExecutionPermission::Unrestricted, clock.now());
        database->saveJob(job);
        return job;
    }

    RecordedViews recorded;
    /** The services screen's builder; none keeps the pane's placeholder. */
    std::function<ServicesView*(ServiceStore&, QWidget*)> servicesBuilder;
};

// --- Lifecycle, timers and the history -----------------------------------------------------------------

TEST_F(MainWindowRootTest, Construction_DoesNoWorkAndBuildsNoStore)
{
    const QDateTime built = clock.now();
    MainWindowView& v = makeView();
    // The clock moves on after construction, so the tick still being equal to the build time
    // proves that the view reads the clock once and starts nothing by itself.
    clock.advanceSecs(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.calls(), 0);
    EXPECT_EQ(v.automationStore(), nullptr);
    EXPECT_EQ(v.serviceStore(), nullptr);
    EXPECT_EQ(v.clockTick(), built);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Overview);
    EXPECT_EQ(v.sort(), JobSort::NextRun);
    EXPECT_TRUE(v.sortAscending());
}

TEST_F(MainWindowRootTest, Timers_ActOnlyWhileVisible)
{
    MainWindowView& v = makeView();
    QSignalSpy published(&v, &MainWindowView::logsByJobChanged);
    const QDateTime built = v.clockTick();
    // Both ticks are delivered by hand while the window is hidden and must be ignored.
    v.onLogRefreshTick();
    v.onClockTick(clock.now().addSecs(10));
    // A load that was started by mistake would reach the gate a little later, so the check for no
    // calls needs this short wait to mean anything.
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), 0);
    EXPECT_EQ(v.clockTick(), built);

    // Becoming visible catches both up at once.
    clock.advanceSecs(42);
    // The clock is 42 seconds ahead by now. The new tick is checked right away, while the history
    // arrives later and is awaited through its signal.
    visibility.set(true);
    EXPECT_EQ(v.clockTick(), clock.now());
    EXPECT_TRUE(waitForCount(published, 1));
    v.onLogRefreshTick();
    EXPECT_TRUE(waitForCount(published, 2));
    const QDateTime tick = clock.now().addSecs(10);
    v.onClockTick(tick);
    EXPECT_EQ(v.clockTick(), tick);

    visibility.set(false);
    v.onLogRefreshTick();
    v.onClockTick(tick.addSecs(10));
    QTest::qWait(50);
    // Two reads in total: one for becoming visible and one for the tick while visible. The ticks
    // before and after that period added none.
    EXPECT_EQ(gate.calls(), 2);
    EXPECT_EQ(v.clockTick(), tick);
}

TEST_F(MainWindowRootTest, History_StartsAtTheMonthStartOrFourteenDaysBack)
{
    MainWindowView& v = makeView();
    v.refreshLogs();
    // The first read has to reach the gate before the clock moves, so that each recorded start
    // belongs to its own date.
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 1; }));
    clock.set(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    v.refreshLogs();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 2; }));
    // The earlier of the two candidates wins. On 20 March, fourteen days back is 6 March, so the
    // month start of 1 March is used. On 5 March at 9:30, fourteen days back is 19 February at
    // 9:30, which lies before 1 March.
    EXPECT_EQ(gate.since(0), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(gate.since(1), QDateTime(QDate(2026, 2, 19), QTime(9, 30)));
}

TEST_F(MainWindowRootTest, History_OnlyTheNewestLoadPublishesAndAFailureEmptiesIt)
{
    MainWindowView& v = makeView();
    // Holding the reads lets the test answer them in the wrong order, which real loads would do
    // only by chance.
    gate.hold = true;
    QSignalSpy published(&v, &MainWindowView::logsByJobChanged);
    const ExecutionLog older = ExecutionLog::create(u"old"_s, u"J"_s, ExecutionLog::ExecutionTrigger::Manual, clock.now());
    const ExecutionLog newer = ExecutionLog::create(u"new"_s, u"J"_s, ExecutionLog::ExecutionTrigger::Manual, clock.now());

    v.refreshLogs();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 1; }));
    v.refreshLogs();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 2; }));
    // Answers are addressed by the index of the call, counted from 0, so this completes the second
    // read while the first is still open.
    gate.answer(1, {{{u"J"_s, {newer}}}, std::nullopt});
    ASSERT_TRUE(waitForCount(published, 1));
    gate.answer(0, {{{u"J"_s, {older}}}, std::nullopt});
    // Gives the outdated answer time to do harm. The signal count and the stored run must both
    // still be those of the newer read.
    QTest::qWait(100);
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(v.logsByJob().value(u"J"_s).value(0).id, u"new"_s);

    v.refreshLogs();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 3; }));
    // An empty map with an error message stands for a failed read. It is published like a result,
    // so the rows show nothing rather than figures that may be out of date.
    gate.answer(2, {{}, u"database is locked"_s});
    ASSERT_TRUE(waitForCount(published, 2));
    EXPECT_TRUE(v.logsByJob().isEmpty());
}

TEST_F(MainWindowRootTest, History_FollowsRealChangesOfTheJobListWhileVisibleAndIsLetGoWhenHidden)
{
    MainWindowView& v = makeView();
    QSignalSpy published(&v, &MainWindowView::logsByJobChanged);
    visibility.set(true);
    ASSERT_TRUE(waitForCount(published, 1));
    // Becoming visible costs exactly one read; the counts below build on it.
    EXPECT_EQ(gate.calls(), 1);
    const CronJob first = saveJob(u"first"_s);
    waitForJobs(1);
    EXPECT_TRUE(waitForCount(published, 2));
    EXPECT_EQ(gate.calls(), 2);
    // Every re-read publishes; an unchanged list loads nothing.
    ASSERT_FALSE(store->reload());
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), 2);

    ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), first.id, ExecutionLog::ExecutionTrigger::Manual,
                                            clock.now());
    run.finishedAt = clock.now();
    run.exitCode = 0;
    database->saveLog(run);
    v.refreshLogs();
    ASSERT_TRUE(waitUntil([&] { return v.logsByJob().value(first.id).size() == 1; }));

    // Hidden, the window holds only each job's newest runs and a changed job list reads none; showing reads
    // it again.
    visibility.set(false);
    // This job has just one run, so the trimmed history equals the full one and can be compared as
    // a whole.
    EXPECT_EQ(v.logsByJob(), (Logs{{first.id, {run}}}));
    // The count is remembered instead of written as a number, because the steps above may have
    // added reads of their own.
    const qsizetype calls = gate.calls();
    saveJob(u"second"_s);
    waitForJobs(2);
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), calls);
    visibility.set(true);
    EXPECT_TRUE(waitUntil([&] { return v.logsByJob().value(first.id).size() == 1; }));

    // A read still under way when the window hides does not bring the history back.
    gate.hold = true;
    v.refreshLogs();
    // Two more than the remembered count: one read for showing the window again and one for this
    // refresh.
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == calls + 2; }));
    visibility.set(false);
    // Indexes start at 0, so calls + 1 names the newest read. Its empty answer would wipe the
    // history if the hidden window accepted it, yet the kept run must still be there afterwards.
    gate.answer(calls + 1, {{}, std::nullopt});
    QTest::qWait(100);
    EXPECT_EQ(v.logsByJob(), (Logs{{first.id, {run}}}));
}

TEST_F(MainWindowRootTest, History_OneWholeReadPerAppearanceAndAJobListArrivingMeanwhileIsReadAfterIt)
{
    MainWindowView& v = makeView();
    gate.hold = true;
    // The show event and the report that the window is on screen share one read.
    present();
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), 1);

    // The job list changing while that whole read is under way does not start a second one beside it.
    saveJob(u"late"_s);
    waitForJobs(1);
    // The change is only noted while the first read is open; the wait would reveal a second read
    // started next to it.
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), 1);
    QSignalSpy published(&v, &MainWindowView::logsByJobChanged);
    gate.answer(0, {});
    ASSERT_TRUE(waitForCount(published, 1));
    // It is read after it.
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 2; }));
    gate.answer(1, {});
    QTest::qWait(50);
    // The noted change is worked off by one extra read, and finishing that read must not set off
    // another.
    EXPECT_EQ(gate.calls(), 2);

    // Each appearance reads once more.
    visibility.set(false);
    // Hiding and showing again begins a new appearance, which earns one read and not one per
    // event.
    visibility.set(true);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == 3; }));
    gate.answer(2, {});
    QTest::qWait(50);
    EXPECT_EQ(gate.calls(), 3);
}

TEST_F(MainWindowRootTest, History_AHiddenWindowKeepsWhatTheRowsShowSoShowingAgainFlashesNoEmptyFigures)
{
    MainWindowView& v = makeView();
    const CronJob busy = saveJob(u"busy"_s);
    const CronJob quiet = saveJob(u"quiet"_s);
    waitForJobs(2);
    // Twelve runs, the newest still going and the one before failed; ten of which only the oldest finished.
    for (int i = 0; i < 12; ++i) {
        ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), busy.id, ExecutionLog::ExecutionTrigger::Scheduled,
                                                clock.now().addSecs(-3600 + i * 60));
        // Runs 0 to 10 are finished and run 11 is still going. Run 10 ends with code 2, so the
        // newest finished run is a failure while the newest run has no result yet.
        if (i < 11) {
            run.finishedAt = run.startedAt.addSecs(i + 1);
            run.exitCode = i == 10 ? 2 : 0;
        }
        database->saveLog(run);
    }
    for (int i = 0; i < 10; ++i) {
        ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), quiet.id, ExecutionLog::ExecutionTrigger::Manual,
                                                clock.now().addSecs(-7200 + i * 60));
        // Only the oldest of the ten runs has an exit code. Trimming this job to fewer than ten
        // runs would lose the only result its row can show.
        if (i == 0) {
            run.finishedAt = run.startedAt.addSecs(5);
            run.exitCode = 0;
        }
        database->saveLog(run);
    }
    visibility.set(true);
    ASSERT_TRUE(waitUntil([&] { return v.logsByJob().value(busy.id).size() == 12; }));
    v.flush();
    // A copy of the whole evaluated state, kept as the reference for what the window shows after
    // it was hidden.
    const MainWindowModel::Snapshot shown = v.model();
    // The last exit code comes from the newest finished run, skipping the one still going. The
    // same rule makes this the one job that counts as failing.
    ASSERT_EQ(shown.statsByJob.value(busy.id).lastExitCode, 2);
    ASSERT_EQ(shown.scopeCounts.value(SidebarItem::Failing), 1);
    const Sidebar* sidebar = v.findChild<Sidebar*>();
    ASSERT_NE(sidebar, nullptr);
    // 12 runs of one job plus 10 of the other make 22.
    ASSERT_EQ(sidebar->footerText(), u"22回実行 · 7日間"_s);

    visibility.set(false);
    // The job with more runs than its row needs is cut to the length of the series, while the
    // quiet job keeps all ten.
    EXPECT_EQ(v.logsByJob().value(busy.id).size(), JobStats::seriesRuns);
    EXPECT_EQ(v.logsByJob().value(quiet.id).size(), 10);
    // Shown again, with the read still under way: the same figures at once.
    gate.hold = true;
    const qsizetype calls = gate.calls();
    visibility.set(true);
    ASSERT_TRUE(waitUntil([&] { return gate.calls() == calls + 1; }));
    // The model is evaluated now, with the new read still held, so these figures can come only
    // from what was kept while hidden.
    v.flush();
    EXPECT_EQ(v.model().statsByJob, shown.statsByJob);
    EXPECT_EQ(v.model().scopeCounts, shown.scopeCounts);
    EXPECT_EQ(v.model().filteredItems, shown.filteredItems);
    EXPECT_EQ(sidebar->footerText(), u"22回実行 · 7日間"_s);
    // The held read is answered with what the database really holds for the start that very read
    // asked for, so the full history returns just as in normal use.
    gate.answer(calls, {database->fetchLogsByJob(gate.since(calls)), std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return v.logsByJob().value(busy.id).size() == 12; }));
    v.flush();
    EXPECT_EQ(v.model().statsByJob, shown.statsByJob);
    EXPECT_EQ(sidebar->footerText(), u"22回実行 · 7日間"_s);
}

TEST_F(MainWindowRootTest, FirstShow_BuildsTheStoresOnceAndRefreshesEverything)
{
    automationSource->automations = {rootAutomation(u"a1"_s, u"FREQ=DAILY;BYHOUR=13"_s)};
    ManagedService service;
    service.id = ManagedService::newId();
    service.name = u"api"_s;
    service.command = u"serve"_s;
    service.workingDirectory = home.path();
    service.createdAt = clock.now();
    database->saveService(service);
    // Not loaded, no login override.
    serviceRunner->setScript([](const QString&, const QStringList& arguments) {
        // The list of disabled services comes back empty and every other command gets exit code
        // 113, which the store has to turn into the state Stopped.
        return arguments.value(0) == u"print-disabled"_s ? ServiceProcessResult{0, u"disabled services = {\n}\n"_s}
                                                          : ServiceProcessResult{113, {}};
    });

    MainWindowView& v = showView();
    ASSERT_NE(v.automationStore(), nullptr);
    ASSERT_NE(v.serviceStore(), nullptr);
    ASSERT_NE(v.claudeRoutineStore(), nullptr);
    CodexAutomationStore* automations = v.automationStore();
    ServiceStore* services = v.serviceStore();
    ClaudeRoutineStore* routines = v.claudeRoutineStore();
    EXPECT_TRUE(waitUntil([&] { return v.automationStore()->automations().size() == 1; }));
    // The service store read the database and asked launchctl for the service's state.
    EXPECT_TRUE(waitUntil([&] { return !services->refreshing() && services->statuses().contains(service.id); }));
    EXPECT_EQ(services->services().size(), 1);
    EXPECT_EQ(services->statuses().value(service.id).state, ServiceStatus::State::Stopped);
    EXPECT_TRUE(serviceRunner->calls().contains(u"launchctl print "_s + services->manager().domain() + u'/'
                                                + service.label()))
        << serviceRunner->calls().join(u'\n').toStdString();
    EXPECT_GE(serviceRefreshes, 1);

    // Hiding and showing must reuse the stores. New ones would drop the loaded data and leave
    // other views with pointers to the old objects.
    v.hide();
    v.show();
    EXPECT_EQ(v.automationStore(), automations);
    EXPECT_EQ(v.serviceStore(), services);
    EXPECT_EQ(v.claudeRoutineStore(), routines);
    EXPECT_TRUE(routines->routines().isEmpty());
    // Showing the window, even twice, sends no request for routines; their list simply stays
    // empty.
    EXPECT_EQ(routineAPI.requests, 0);
    v.flush();
    EXPECT_EQ(v.model().scopeCounts.value(SidebarItem::Automations), 1);
}

TEST_F(MainWindowRootTest, ServiceRefresh_FollowsTheWindowOnScreen)
{
    MainWindowView& v = showView();
    ServiceStore& services = *v.serviceStore();
    ASSERT_TRUE(waitUntil([&] { return !services.refreshing(); }));
    // Read only when the first refresh has ended, so the exact counts below start from a settled
    // value.
    const int shown = serviceRefreshes;

    visibility.set(false);
    v.onLogRefreshTick();
    // Compared without waiting, because the counter goes up as soon as a refresh is asked for.
    EXPECT_EQ(serviceRefreshes, shown);

    visibility.set(true);
    EXPECT_EQ(serviceRefreshes, shown + 1);
    // The next request must find the store idle, or it would be absorbed by the refresh still
    // running and the count would not rise.
    ASSERT_TRUE(waitUntil([&] { return !services.refreshing(); }));
    // The log timer serves the services too: one tick while visible asks for both.
    v.onLogRefreshTick();
    EXPECT_EQ(serviceRefreshes, shown + 2);
}

// --- Menu notifications, sheets and the error alert ----------------------------------------------------

TEST_F(MainWindowRootTest, Notifications_ReachTheirSheetOrPane)
{
    MainWindowView& v = showView();
    // A refresh still running would swallow the one the notification asks for.
    ASSERT_TRUE(waitUntil([&] { return !v.serviceStore()->refreshing(); }));
    // The baseline for the reload notification at the end, where exactly one more refresh is
    // expected.
    const int refreshes = serviceRefreshes;

    notifications.post(QLatin1String(notification::addJob));
    EXPECT_TRUE(v.showAddSheet());
    ASSERT_NE(v.currentSheet(), nullptr);
    EXPECT_TRUE(v.currentSheet()->isModal() || v.currentSheet()->windowModality() == Qt::WindowModal);
    ASSERT_EQ(recorded.editors.size(), 1);
    EXPECT_FALSE(recorded.editors[0]); // add mode

    // A second sheet waits until the first one is closed.
    notifications.post(QLatin1String(notification::openSettings));
    // The flag is set at once although the sheet cannot open yet. It is what remembers the request
    // until the editor is gone.
    EXPECT_TRUE(v.showSettings());
    QDialog* editor = v.currentSheet();
    // Closing the editor clears its own flag and lets the waiting settings sheet come up in the
    // same call, so no event loop is needed in between.
    editor->reject();
    EXPECT_FALSE(v.showAddSheet());
    ASSERT_NE(v.currentSheet(), nullptr);
    EXPECT_NE(v.currentSheet(), editor);
    EXPECT_TRUE(qobject_cast<PlaceholderSheet*>(v.currentSheet()));
    v.currentSheet()->reject();
    EXPECT_FALSE(v.showSettings());
    EXPECT_EQ(v.currentSheet(), nullptr);

    notifications.post(QLatin1String(notification::addService));
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Services);
    EXPECT_TRUE(v.showAddService());

    // Moves away from the services first, otherwise the next notification would have nothing to
    // change and the check would pass by itself.
    v.setSidebarItem(SidebarItem::Failing);
    notifications.post(QLatin1String(notification::openServices));
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Services);

    notifications.post(QLatin1String(notification::reloadServices));
    EXPECT_EQ(serviceRefreshes, refreshes + 1);

    // Notifications are matched by their exact name. This one resembles the add notification but
    // is none of the known ones, so no second editor may appear.
    notifications.post(u"VelmoraAddJob"_s);
    EXPECT_EQ(recorded.editors.size(), 1);
}

TEST_F(MainWindowRootTest, ServicesPane_BuiltOnEntryDiscardedOnLeaveSharingSearchAndAddFlag)
{
    RecordingPrompter prompter;
    servicesBuilder = [&](ServiceStore& services, QWidget* parent) {
        return new ServicesView(services, visibility, prompter, clock, nullptr, parent);
    };
    MainWindowView& v = showView();
    EXPECT_EQ(v.servicesView(), nullptr);
    v.setSidebarItem(SidebarItem::Services);
    // Searching while in the services pane stays there and filters the pane, whereas the overview
    // is left for the job list.
    v.setSearchText(u"web"_s);
    ServicesView* first = v.servicesView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(v.paneStack()->currentIndex(), 2);
    EXPECT_TRUE(v.paneStack()->widget(2)->isAncestorOf(first));
    EXPECT_EQ(&first->model().store(), v.serviceStore());
    EXPECT_EQ(first->model().searchText(), u"web"_s);
    v.setSearchText(u"api"_s);
    EXPECT_EQ(first->model().searchText(), u"api"_s);

    // The add flag goes both ways: the root opens the form, closing the form clears the root's flag.
    v.setShowAddService(true);
    // The flag and the form are kept in step in both directions. Changing one of them has to reach
    // the other without bouncing back, as both checks here expect the result immediately.
    EXPECT_TRUE(first->model().showAdd());
    ASSERT_NE(first->currentSheet(), nullptr);
    qobject_cast<QDialog*>(first->currentSheet())->reject();
    EXPECT_FALSE(v.showAddService());
    first->model().setShowAdd(true);
    EXPECT_TRUE(v.showAddService());

    // Leaving discards the screen and its sheet; coming back starts from the defaults.
    first->model().setShowHidden(true);
    QPointer<ServicesView> gone = first;
    v.setSidebarItem(SidebarItem::Failing);
    // The screen is destroyed as part of the switch, not in a later event, so the pointer is
    // already null here.
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(v.showAddService());
    v.setSidebarItem(SidebarItem::Services);
    ASSERT_NE(v.servicesView(), nullptr);
    EXPECT_FALSE(v.servicesView()->model().showHidden());
    EXPECT_EQ(v.servicesView()->currentSheet(), nullptr);
    // Lets refreshes and other work of the store finish before the test ends.
    ASSERT_TRUE(waitUntil([&] { return !v.serviceStore()->refreshing() && !v.serviceStore()->busy(); }));
}

TEST_F(MainWindowRootTest, Dashboard_BuiltOnEachEntryFedOnEachEvaluationAndItsCallbacksOpenTheItem)
{
    automationSource->automations = {rootAutomation(u"a1"_s, u"FREQ=DAILY;BYHOUR=9;BYMINUTE=0"_s)};
    // Set before the view exists; the plan's name and limit must then reach the dashboard through
    // its inputs.
    settings->setClaudeAgentCreditPlan(ClaudeAgentCreditPlan::Max20x);
    MainWindowView& v = showView();
    ASSERT_EQ(recorded.dashboards.size(), 1);
    QPointer<QWidget> first = recorded.dashboards[0].widget;
    EXPECT_EQ(v.dashboard(), first.data());
    EXPECT_EQ(v.paneStack()->currentIndex(), 0);
    EXPECT_TRUE(v.paneStack()->widget(0)->isAncestorOf(first));

    const CronJob job = saveJob(u"nightly"_s);
    waitForJobs(1);
    // The job and the automation come from different stores and arrive at different times. Both
    // must be in before the tick, or the evaluation checked below might lack one of them.
    ASSERT_TRUE(waitUntil([&] { return !v.automationStore()->automations().isEmpty(); }));
    const QDateTime later = clock.now().addSecs(10);
    v.onClockTick(later);
    // Finishes the pending evaluation at once, so that the last recorded inputs contain the new
    // time.
    v.flush();
    // A tick and new data go to the same dashboard.
    ASSERT_EQ(recorded.dashboards.size(), 1);
    // A reference into the recorded list: it is valid only until the next update is appended, so
    // it is read before anything else is triggered.
    const DashboardInputs& latest = recorded.dashboards[0].inputs.last();
    EXPECT_EQ(latest.now, later);
    ASSERT_EQ(latest.jobs.size(), 1);
    EXPECT_EQ(latest.jobs[0].id, job.id);
    EXPECT_TRUE(latest.nextExecutionByJob.contains(job.id));
    ASSERT_EQ(latest.codexAutomations.size(), 1);
    EXPECT_EQ(latest.claudeAgentCreditPlanName, label(ClaudeAgentCreditPlan::Max20x));
    EXPECT_EQ(latest.claudeAgentCreditLimitUSD, settings->claudeAgentCreditLimitUSD());
    EXPECT_TRUE(latest.claudeRoutines.isEmpty());

    // Leaving drops it; entering again builds a new one from the defaults.
    v.setSidebarItem(SidebarItem::Failing);
    EXPECT_EQ(v.dashboard(), nullptr);
    // The dropped dashboard is deleted through a deferred delete event. That event has to be
    // delivered by hand here, because no event loop runs between these lines.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    v.setSidebarItem(SidebarItem::Overview);
    ASSERT_EQ(recorded.dashboards.size(), 2);
    EXPECT_EQ(v.dashboard(), recorded.dashboards[1].widget.data());

    // Its callbacks: a job opens in the all-jobs list, anything else in the automations.
    recorded.dashboards[1].inputs.last().onOpenScheduledItem(u"automation:a1"_s);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Automations);
    EXPECT_EQ(v.selectedItemID(), u"automation:a1"_s);
    // Opening an item does three things: it switches the pane, selects the row and opens the
    // detail for the same id.
    EXPECT_EQ(v.detailTarget(), u"automation:a1"_s);
    // The detail is closed before going back, so that the next callback starts without a target.
    // Returning to the overview also builds another dashboard, which is why last() is used below.
    v.setDetailTarget(std::nullopt);
    v.setSidebarItem(SidebarItem::Overview);
    recorded.dashboards.last().inputs.last().onOpenJob(job);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);
    EXPECT_EQ(v.detailTarget(), u"job:"_s + job.id);
}

TEST_F(MainWindowRootTest, ErrorAlert_OpensOnAStoreErrorAndClosingClearsIt)
{
    MainWindowView& v = showView();
    saveJob(u"row"_s);
    waitForJobs(1);
    // Stores a text that is no date in a date column, which makes the next read of the jobs table
    // fail inside the store.
    database->writer().write([](Connection& connection) { connection.execute(u"UPDATE jobs SET createdAt = 'yesterday'"_s); });
    ASSERT_TRUE(waitUntil([&] { return v.errorAlert() != nullptr; }));
    EXPECT_EQ(v.errorAlert()->windowTitle(), u"エラー"_s);
    EXPECT_EQ(v.errorAlert()->text(), *store->error());

    v.errorAlert()->button(QMessageBox::Ok)->click();
    // The view and the store share one error: closing the alert clears it in the store, and
    // without that the same message could not be told from a new one.
    EXPECT_FALSE(store->error());
    ASSERT_TRUE(waitUntil([&] { return v.errorAlert() == nullptr; }));

    // The next error shows the alert again.
    database->writer().write([](Connection& connection) { connection.execute(u"UPDATE jobs SET name = name || 'x'"_s); });
    // The bad date is still in the row. Changing the name only makes the store read the table
    // again, and that read fails a second time.
    ASSERT_TRUE(waitUntil([&] { return v.errorAlert() != nullptr; }));
}

// --- Search, selection, detail and deletion ------------------------------------------------------------

TEST_F(MainWindowRootTest, SearchText_ClearsTheSelectionAndLeavesTheOverview)
{
    MainWindowView& v = makeView();
    v.setSelectedItemID(u"job:x"_s);
    // A single blank is a change of text, so the selection goes, but it is no search term and the
    // overview stays. The letter that follows does leave it.
    v.setSearchText(u" "_s);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Overview);
    v.setSearchText(u"a"_s);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);
    EXPECT_EQ(v.searchField()->text(), u"a"_s);
    v.setSidebarItem(SidebarItem::Failing);
    v.setSelectedItemID(u"job:x"_s);
    // Changes the text through the field instead of the setter, as typing would. An emptied search
    // clears the selection but leaves the chosen pane alone.
    v.searchField()->setText(QString());
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
}

TEST_F(MainWindowRootTest, Model_EvaluatedOnAWorker_OnlyTheNewestStateLands)
{
    const CronJob alpha = saveJob(u"alpha"_s);
    const CronJob beta = saveJob(u"beta"_s);
    saveJob(u"gamma"_s);
    MainWindowView& v = showView();
    ASSERT_TRUE(waitUntil([&] { return v.jobStore().jobs().size() == 3; }));
    v.setSidebarItem(SidebarItem::AllJobs);
    v.flush();
    // Reads the ids from the model the view currently holds, in list order, so a late result that
    // replaced the list would show up.
    const auto listed = [&v] {
        QStringList ids;
        for (const JobListItem& item : v.model().filteredItems) {
            ids.append(item.id());
        }
        return ids;
    };
    ASSERT_EQ(listed().size(), 3);

    // Keystrokes faster than the evaluations: each starts one, and only the last text's list stays.
    for (const QString& text : {u"a"_s, u"al"_s, u"g"_s, u"ga"_s, u"be"_s}) {
        v.setSearchText(text);
        // Lets the evaluation for this text start before the next one arrives. Without it the
        // changes could merge into a single evaluation and no outdated result would ever exist.
        QCoreApplication::processEvents();
    }
    // Only beta contains the last text. Any of the earlier texts would have listed other jobs, for
    // instance gamma for the text ga.
    EXPECT_TRUE(waitUntil([&] { return listed() == QStringList{u"job:"_s + beta.id}; }));

    // An evaluation still under way when the list is renewed at once never replaces the newer list.
    v.setSearchText(u"gamma"_s);
    QCoreApplication::processEvents();
    v.setSearchText(u"alpha"_s);
    // Evaluates the newest text immediately, while the evaluation for gamma may still be running
    // on the worker.
    v.flush();
    EXPECT_EQ(listed(), QStringList{u"job:"_s + alpha.id});
    // Long enough for the overtaken evaluation to come back; its result has to be thrown away.
    QTest::qWait(200);
    EXPECT_EQ(listed(), QStringList{u"job:"_s + alpha.id});
    // The list on screen must equal a direct evaluation of the current input, so the worker path
    // and the direct path cannot drift apart.
    EXPECT_EQ(v.model().filteredItems, MainWindowModel::evaluate(v.modelInput()).filteredItems);
}

TEST_F(MainWindowRootTest, Detail_KeepsItsInspectorForTheSameTargetAndEditsAfterClosing)
{
    const CronJob job = saveJob(u"nightly"_s);
    waitForJobs(1);
    MainWindowView& v = showView();
    v.openDetail(u"job:"_s + job.id);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + job.id);
    ASSERT_NE(v.currentSheet(), nullptr);
    EXPECT_EQ(v.currentSheet()->width(), 720);
    ASSERT_EQ(recorded.inspectors.size(), 1);
    // The inspector is given the view's own tick rather than a fresh reading of the clock, so
    // times in the sheet agree with those in the list.
    EXPECT_EQ(recorded.inspectors[0].now, v.clockTick());

    // A clock tick feeds the same inspector instead of building another.
    const QDateTime tick = clock.now().addSecs(10);
    v.onClockTick(tick);
    v.flush();
    EXPECT_EQ(recorded.inspectors.size(), 1);
    EXPECT_EQ(recorded.inspectors[0].now, tick);
    EXPECT_TRUE(recorded.inspectors[0].widget);

    // The edit is parked while the detail sheet closes and started afterwards, because two sheets
    // cannot be open together. By the time the call returns the parked job has been used up and
    // the editor is open.
    recorded.inspectors[0].jobActions.edit();
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    EXPECT_EQ(v.pendingEditJob(), std::nullopt);
    ASSERT_TRUE(v.editingJob());
    EXPECT_EQ(v.editingJob()->id, job.id);
    ASSERT_EQ(recorded.editors.size(), 1);
    EXPECT_EQ(recorded.editors[0]->id, job.id);

    // Escape (any dismissal) of the detail sheet runs the pending edit as well.
    v.currentSheet()->reject();
    EXPECT_FALSE(v.editingJob());
}

TEST_F(MainWindowRootTest, Detail_ClosesWhenItsAutomationDisappears)
{
    automationSource->automations = {rootAutomation(u"a1"_s)};
    MainWindowView& v = showView();
    ASSERT_TRUE(waitUntil([&] { return v.automationStore()->automations().size() == 1; }));
    v.openDetail(u"automation:a1"_s);
    ASSERT_NE(v.currentSheet(), nullptr);
    ASSERT_EQ(recorded.inspectors.size(), 1);
    EXPECT_EQ(recorded.inspectors[0].id, u"automation:a1"_s);
    {
        // The source is read from another thread, so the list may only be changed under its mutex.
        std::lock_guard lock(automationSource->mutex);
        automationSource->automations.clear();
    }
    v.automationStore()->reload();
    // An automation that vanishes takes its sheet and the selection with it, unlike a deleted job,
    // whose sheet stays open.
    ASSERT_TRUE(waitUntil([&] { return v.detailTarget() == std::nullopt; }));
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    EXPECT_EQ(v.currentSheet(), nullptr);
}

TEST_F(MainWindowRootTest, Delete_RemovesJobAndRunsAndUndoStoresItAgain)
{
    // Chosen so that undo has something to change: the name has blanks around it, the job is
    // inactive, and it gets a group. The remaining fields must come back exactly as they were.
    CronJob job = CronJob::create(CronJob::newId(), u"  report "_s, u"0 9 * * 1-5"_s, u"ignored"_s, false,
                                  CronJob::JobType::ClaudePrompt, u"summarise"_s, home.path(),
                                  CronJob::ExecutionPermission::Restricted, clock.now());
    job.groupName = u"group"_s;
    database->saveJob(job);
    ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                            clock.now().addSecs(-60));
    database->saveLog(log);
    waitForJobs(1);
    MainWindowView& v = showView();
    v.openDetail(u"job:"_s + job.id);
    ASSERT_EQ(recorded.inspectors.size(), 1);

    // Deletes through the button callback of the inspector, so the sheet that holds the inspector
    // is closed by an action coming from inside it.
    recorded.inspectors[0].jobActions.remove(store->jobs().constFirst());
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->text, u"「  report 」を削除しました · 履歴も削除済み"_s);
    EXPECT_EQ(toasts.current()->kind, ToastMessage::Kind::Info);
    EXPECT_EQ(toasts.current()->undoTitle, u"設定を復元"_s);
    EXPECT_TRUE(database->fetchAllJobs().isEmpty());
    // The run started 60 seconds ago and so lies within the last day; an empty answer means that
    // it was deleted and not merely out of range.
    EXPECT_TRUE(database->fetchLogsByJob(clock.now().addDays(-1)).isEmpty());
    waitForJobs(0);

    toasts.undoCurrent();
    waitForJobs(1);
    const CronJob restored = store->jobs().constFirst();
    // Undo stores a new job instead of bringing back the old row. It has a new id, a trimmed name,
    // is active, belongs to no group and is not selected.
    EXPECT_NE(restored.id, job.id);
    EXPECT_EQ(restored.name, u"report"_s);
    EXPECT_EQ(restored.schedule, job.schedule);
    EXPECT_EQ(restored.jobType, job.jobType);
    EXPECT_EQ(restored.prompt, job.prompt);
    EXPECT_EQ(restored.workingDirectory, job.workingDirectory);
    EXPECT_EQ(restored.executionPermission, job.executionPermission);
    EXPECT_TRUE(restored.isActive);
    EXPECT_FALSE(restored.groupName);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    // The deleted runs stay deleted. The toast says so beforehand, and its button offers to
    // restore the settings only.
    EXPECT_TRUE(database->fetchLogsByJob(clock.now().addDays(-1)).isEmpty());
}

TEST_F(MainWindowRootTest, Delete_AFailedUndoIsReportedAfterTheUndoToast)
{
    // The folder must exist while the job is stored and deleted. Removing it later is what makes
    // the undo fail.
    QDir(home.path()).mkpath(u"work"_s);
    const CronJob job = saveJob(u"folder job"_s, true, home.filePath(u"work"_s));
    waitForJobs(1);
    MainWindowView& v = makeView();
    v.deleteWithUndo(job);
    ASSERT_TRUE(QDir(home.filePath(u"work"_s)).removeRecursively());
    toasts.undoCurrent();
    // The undo toast goes away first and the failure follows on its own, so there is a moment
    // without any toast. The error can therefore not be mistaken for the toast that was just used.
    EXPECT_FALSE(toasts.current());
    ASSERT_TRUE(waitUntil([&] { return toasts.current().has_value(); }));
    EXPECT_EQ(toasts.current()->kind, ToastMessage::Kind::Danger);
    EXPECT_TRUE(toasts.current()->text.startsWith(u"設定を復元できませんでした："_s)) << toasts.current()->text.toStdString();
    // The failure offers no second undo, so the job stays deleted.
    EXPECT_FALSE(toasts.currentHasUndo());
    EXPECT_TRUE(database->fetchAllJobs().isEmpty());
}

TEST_F(MainWindowRootTest, Delete_FailureShowsTheReasonAndChangesNothing)
{
    const CronJob job = saveJob(u"kept"_s);
    waitForJobs(1);
    database->writer().write([](Connection& connection) {
        // The trigger aborts every delete on the table with a known text, which lets the test look
        // for the database's own reason in the toast.
        connection.execute(u"CREATE TRIGGER keep BEFORE DELETE ON jobs BEGIN SELECT RAISE(ABORT, 'kept on purpose'); END"_s);
    });
    MainWindowView& v = showView();
    v.openDetail(u"job:"_s + job.id);
    v.deleteWithUndo(job);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->kind, ToastMessage::Kind::Danger);
    EXPECT_TRUE(toasts.current()->text.startsWith(u"削除できませんでした："_s));
    EXPECT_TRUE(toasts.current()->text.contains(u"kept on purpose"_s));
    EXPECT_FALSE(toasts.currentHasUndo());
    // Nothing may be closed or deselected before the delete has succeeded; the user still sees the
    // job that could not be removed.
    EXPECT_EQ(v.detailTarget(), u"job:"_s + job.id);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + job.id);
    EXPECT_EQ(database->fetchAllJobs().size(), 1);
}

TEST_F(MainWindowRootTest, Detail_OfAJobDeletedMeanwhileShowsOnlyItsBackground)
{
    const CronJob job = saveJob(u"short-lived"_s);
    waitForJobs(1);
    MainWindowView& v = showView();
    v.openDetail(u"job:"_s + job.id);
    ASSERT_EQ(recorded.inspectors.size(), 1);
    ASSERT_NE(v.detailContent(), nullptr);
    // Deleted behind the view's back, so none of the steps of deleteWithUndo run: there is no
    // toast and the sheet is not closed.
    database->deleteJob(job);
    waitForJobs(0);
    v.flush();
    ASSERT_NE(v.currentSheet(), nullptr);
    EXPECT_EQ(v.detailTarget(), u"job:"_s + job.id);
    // The inspector and its buttons go; the sheet stays up with its background.
    EXPECT_EQ(v.detailContent(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(recorded.inspectors[0].widget.isNull());
    // The view must not try to build another inspector for a job that no longer exists.
    EXPECT_EQ(recorded.inspectors.size(), 1);
    v.currentSheet()->reject();
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    // No store knows this routine, so the sheet opens without content. A target that never existed
    // is handled like one that has disappeared.
    v.openDetail(u"claude-routine:r"_s);
    ASSERT_NE(v.currentSheet(), nullptr);
    EXPECT_EQ(v.detailContent(), nullptr);
}

// --- Keyboard ------------------------------------------------------------------------------------------

TEST_F(MainWindowRootTest, Keyboard_MovesThroughTheListAndOpensAndClosesTheSheet)
{
    const CronJob a = saveJob(u"a"_s);
    const CronJob b = saveJob(u"b"_s);
    waitForJobs(2);
    MainWindowView& v = showView();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.setSidebarItem(SidebarItem::AllJobs);
    // Sorting by name puts a above b, which the arrow keys below depend on; the default order is
    // by next run.
    v.pickSort(JobSort::Name);
    v.setFocus();

    // With nothing selected, the first press of Down picks the first row.
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + a.id);
    QTest::keyClick(&v, Qt::Key_Down);
    // The list has two rows, so this press has nowhere to go: the selection stays on the last row
    // and does not wrap around.
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + b.id);
    QTest::keyClick(&v, Qt::Key_Up);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + a.id);
    EXPECT_EQ(v.currentSheet(), nullptr);

    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(v.detailTarget(), u"job:"_s + a.id);
    ASSERT_NE(v.currentSheet(), nullptr);
    // This Escape is sent to the sheet. It closes the detail but keeps the row selected, and only
    // the next one, sent to the window, clears the selection.
    QTest::keyClick(v.currentSheet(), Qt::Key_Escape);
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    EXPECT_EQ(v.selectedItemID(), u"job:"_s + a.id);

    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    // Without a selection there is nothing to open, so Return must do nothing.
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(v.currentSheet(), nullptr);

    // While the search field has the focus the keys are its own.
    v.searchField()->setFocus();
    ASSERT_TRUE(v.searchFocused());
    QTest::keyClick(v.searchField(), Qt::Key_Down);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
}

TEST_F(MainWindowRootTest, Focus_SearchFieldLosesTheInitialFocus)
{
    MainWindowView& v = makeView();
    v.show();
    // The window hands its first focus to the search field while it comes up.
    v.searchField()->setFocus();
    v.activateWindow();
    // The focus is taken back a little after showing, not at once, so the condition is polled for
    // up to two seconds.
    EXPECT_TRUE(waitUntil([&] { return !v.searchField()->hasFocus(); }, 2000));
    EXPECT_FALSE(v.searchFocused());
    // Past the last take-back (late on a loaded machine too) the user may put it there, and it stays. Only an
    // active window gives the field the focus itself.
    QTest::qWait(MainWindowView::lateFocusClearMs * 4);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.searchField()->setFocus();
    // A take-back that came too late would strike during this wait and pull the focus away from
    // the user.
    QTest::qWait(200);
    EXPECT_TRUE(v.searchField()->hasFocus());
    EXPECT_TRUE(v.searchFocused());
}

} // namespace
} // namespace velmora::test

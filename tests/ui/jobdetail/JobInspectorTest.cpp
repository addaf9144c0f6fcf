/*
 * Drives the job inspector on a real temporary database with a fake clock, from the loading of
 * runs to the cards, switches, keyboard focus and log sheets. Showing the view starts a read of
 * the job's runs; its answer fills the model, and the history and statistics follow. Most tests
 * let the real run history answer and settle it, while those about timing hold the reads in a
 * manual reader and answer them in a chosen order. Edits, closing and deletion leave the view
 * through callbacks that the fixture records. A changed job comes back in through update().
 */
#include "JobDetailFixture.h"

#include "../kit/FocusRingProbe.h"

#include "ui/jobdetail/DetailDot.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/DetailRowButton.h"
#include "ui/jobdetail/ElidedLabel.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/jobdetail/LogDetailDialog.h"
#include "ui/jobdetail/RunningBadge.h"
#include "ui/kit/Heatmap14.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/tray/PopoverSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmora {
namespace {

/** The widgets named `name` below `root` that are still part of what it shows. */
template <typename T = QWidget>
QList<T*> shown(QWidget* root, const QString& name)
{
    // Replaced widgets are deleted later and new children appear on a posted event. Both must be
    // worked off first, or a rebuilt card could be found twice or not at all.
    test::flushLayout();
    QList<T*> result;
    for (T* widget : root->findChildren<T*>(name)) {
        // Relative to `root`, so the lookup works on an inspector that was never shown, as the
        // body card test does, and on a single history row.
        if (widget->isVisibleTo(root)) {
            result.append(widget);
        }
    }
    return result;
}

// The text of the one shown widget of that name, for any type with a text(), labels by default.
// With none or several it returns a marker such as "<runExit × 0>", which makes the count visible
// in the failed comparison. Called on a row it finds that row's label among equally named ones.
template <typename T = VelmoraLabel>
QString textOf(QWidget* root, const QString& name)
{
    const QList<T*> found = shown<T>(root, name);
    return found.size() == 1 ? found.first()->text() : u"<%1 × %2>"_s.arg(name).arg(found.size());
}

// Adds the inspector and a record of what it asks its owner to do. The view and its callbacks
// refer to fixture members, so a test's view has to go before the fixture does.
class JobInspectorTest : public test::JobDetailFixture
{
protected:
    // What the callbacks were given. Removed jobs are kept as copies, which lets a test see the
    // version of the job that was handed over and not just that a deletion was asked for.
    struct Calls
    {
        int close = 0;
        int edit = 0;
        QList<CronJob> removed;
    };

    // Builds a hidden inspector with the given source of runs. Which reader is passed decides the
    // kind of test: the manual one leaves reads open until answered, the one from `history` reads
    // the database.
    std::unique_ptr<JobInspectorView> inspector(const CronJob& job, RunReader reader)
    {
        JobInspectorModel::Actions actions{[this] { ++calls.close; }, [this] { ++calls.edit; },
                                           [this](const CronJob& target) { calls.removed.append(target); }};
        auto view = std::make_unique<JobInspectorView>(job, clock.now(), store, std::move(reader), clock, prompter,
                                                       std::move(actions));
        view->resize(720, 800);
        return view;
    }

    // The usual start: show() sets off the first read, and settleReads() waits until its answer
    // has arrived, so the caller finds the history filled.
    std::unique_ptr<JobInspectorView> shownInspector(const CronJob& job)
    {
        auto view = inspector(job, RunReader::from(history));
        view->show();
        settleReads();
        return view;
    }

    Calls calls;
};

TEST_F(JobInspectorTest, CardsAndStatisticsFromRealRuns)
{
    const CronJob job = saveJob(u"tar czf b.tgz src"_s);
    // Twelve runs, newest first at 11:50, ten minutes apart, each lasting its index in seconds; every
    // third failed. The newest is still running.
    for (int i = 11; i >= 1; --i) {
        // Run i starts 10·i minutes before 11:50 and lasts i + 1 seconds; 3, 6 and 9 exit with 2.
        // Run 11 therefore starts at 10:00 and lasts 12 seconds. Saving the oldest first shows
        // that the order in the list comes from the start times.
        saveRun(job, at(10, 11, 50).addSecs(-600 * i), i + 1, i % 3 == 0 ? 2 : 0);
    }
    saveRun(job, at(10, 11, 50), std::nullopt, std::nullopt, {}, {}, ExecutionLog::ExecutionTrigger::Manual);
    saveRun(saveJob(), at(10, 11, 55), 1, 0); // another job's run stays out

    auto view = shownInspector(job);
    JobInspectorModel& model = view->model();
    // Twelve runs are stored for the job but ten are loaded, the running one and i = 1 to 9. A
    // history row's index is thus the same as i.
    ASSERT_EQ(model.logs().size(), 10);
    EXPECT_FALSE(model.logs().first().exitCode);
    EXPECT_FALSE(model.logs().first().stdout) << "summaries leave the output out";

    EXPECT_EQ(textOf(view.get(), u"historyCount"_s), u"全10件"_s);
    const QList<DetailRowButton*> rows = shown<DetailRowButton>(view.get(), u"historyRow"_s);
    ASSERT_EQ(rows.size(), 10);
    // Row 0 is the run without an end: no duration, a neutral dot and a running text in place of
    // an exit code.
    EXPECT_EQ(textOf(rows.at(0), u"runStarted"_s), u"03-10 11:50:00"_s);
    EXPECT_EQ(textOf(rows.at(0), u"runExit"_s), u"実行中…"_s);
    EXPECT_EQ(textOf(rows.at(0), u"runDuration"_s), u"—"_s);
    EXPECT_EQ(shown<VelmoraBadge>(rows.at(0), u"runTrigger"_s).value(0)->text(), u"manual"_s);
    EXPECT_EQ(shown<DetailDot>(rows.at(0), u"runDot"_s).value(0)->role(), ThemeColor::TextTertiary);
    // Row 3 is the run with i = 3, the newest failure. Row 1 below lasted 1 + 1 = 2 seconds.
    EXPECT_EQ(textOf(rows.at(3), u"runExit"_s), u"終了コード 2"_s);
    EXPECT_EQ(shown<VelmoraLabel>(rows.at(3), u"runExit"_s).value(0)->role(), ThemeColor::Danger);
    EXPECT_EQ(shown<DetailDot>(rows.at(3), u"runDot"_s).value(0)->role(), ThemeColor::Danger);
    EXPECT_EQ(textOf(rows.at(1), u"runDuration"_s), u"2.0s"_s);
    EXPECT_EQ(shown<VelmoraBadge>(rows.at(1), u"runTrigger"_s).value(0)->text(), u"scheduled"_s);

    // The statistics start closed and count only the loaded runs.
    DetailPlainButton* toggle = view->statisticsToggle();
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(view->statisticsBody()->isVisibleTo(view.get()));
    toggle->click();
    EXPECT_TRUE(view->statisticsBody()->isVisibleTo(view.get()));
    // Of the ten loaded runs 3, 6 and 9 failed and six succeeded. The running one is in neither
    // count but is in the total: 6 + 3 + 1 = 10. The previous run is measured from the start of
    // the newest, 11:50, to the clock's 12:00.
    EXPECT_EQ(textOf(view.get(), u"successCount"_s), u"6"_s);
    EXPECT_EQ(textOf(view.get(), u"failureCount"_s), u"3"_s);
    EXPECT_EQ(textOf(view.get(), u"runCount"_s), u"10"_s);
    EXPECT_EQ(textOf(view.get(), u"previousRun"_s), u"10分前"_s);
    EXPECT_EQ(textOf(view.get(), u"averageDuration"_s), u"5.0s"_s);
    Sparkline* sparkline = shown<Sparkline>(view.get(), u"sparkline"_s).value(0);
    ASSERT_TRUE(sparkline);
    // Durations run from old to new, here i = 7 down to 1. The average above matches these values,
    // (8+7+6+5+4+3+2) / 7 = 5.0; the 9 and 10 seconds of the two oldest loaded runs are not part
    // of it.
    EXPECT_EQ(sparkline->values(), (QList<double>{8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(sparkline->strokeColor(), ThemeColor::Info);
    Heatmap14* heatmap = shown<Heatmap14>(view.get(), u"heatmap"_s).value(0);
    ASSERT_TRUE(heatmap);
    const QList<DayHeatmapRow::Cell> cells = heatmap->cells();
    ASSERT_EQ(cells.size(), 14);
    // The last of the fourteen cells is today, and all ten loaded runs started today.
    EXPECT_TRUE(cells.last().tooltip.contains(u"10 runs"_s)) << cells.last().tooltip.toStdString();

    // The schedule card: three next runs of an active job, the cron text and its reading.
    const QList<VelmoraLabel*> upcoming = shown<VelmoraLabel>(view.get(), u"upcomingRun"_s);
    ASSERT_EQ(upcoming.size(), 3);
    // At noon today's 09:00 has passed, so the list starts tomorrow, 11 March, and its third entry
    // is the 13th.
    EXPECT_EQ(upcoming.at(0)->text(), u"明日 09:00"_s);
    EXPECT_EQ(upcoming.at(2)->text(), u"3/13 09:00"_s);
    EXPECT_EQ(textOf(view.get(), u"cronText"_s), u"0 9 * * *"_s);
    EXPECT_TRUE(shown(view.get(), u"pausedText"_s).isEmpty());
    EXPECT_EQ(textOf(view.get(), u"bodyText"_s), u"tar czf b.tgz src"_s);
    EXPECT_EQ(view->findChild<VelmoraCard*>(u"bodyCard"_s)->titleHeader() != nullptr, true);
}

TEST_F(JobInspectorTest, OverlappingLoadsPublishOnlyTheLastStarted)
{
    const CronJob job = saveJob();
    auto view = inspector(job, manual.reader());
    view->show();
    // show() already started read 0; the tick starts read 1 while that one is still open.
    view->onRefreshTick();
    ASSERT_EQ(manual.runs.size(), 2);
    // These records serve as answers. The view learns of them through the manual reader and not
    // from the database they are saved in.
    const ExecutionLog newer = test::JobDetailFixture::saveRun(job, at(10, 11, 0), 1, 0);
    const ExecutionLog older = test::JobDetailFixture::saveRun(job, at(10, 10, 0), 1, 1);

    using M = test::ManualRunReader;
    M::answer(manual.runs[1], M::value(QList<ExecutionLog>{newer}));
    // The earlier read answers last, with one run more. It must be dropped, or an outdated list
    // would replace the newer one.
    M::answer(manual.runs[0], M::value(QList<ExecutionLog>{older, newer}));
    EXPECT_EQ(view->model().logs(), QList<ExecutionLog>{newer});

    // The group keeps its state while runs stay; an empty answer (a failed read) removes it.
    view->statisticsToggle()->click();
    view->onRefreshTick();
    M::answer(manual.runs[2], M::value(QList<ExecutionLog>{older, newer}));
    test::flushLayout();
    EXPECT_TRUE(view->statisticsBody()->isVisibleTo(view.get()));
    view->onRefreshTick();
    // A failure carries no value. It is published as an empty list, so the runs shown so far
    // disappear together with the statistics.
    M::answer(manual.runs[3], M::failure<QList<ExecutionLog>>("disk I/O error"));
    EXPECT_TRUE(view->model().logs().isEmpty());
    EXPECT_EQ(view->statisticsToggle(), nullptr);
    EXPECT_EQ(textOf(view.get(), u"historyEmpty"_s), u"実行履歴はまだありません。"_s);
    EXPECT_EQ(textOf(view.get(), u"historyCount"_s), u"全0件"_s);
    // Runs come back: the group returns closed.
    view->onRefreshTick();
    M::answer(manual.runs[4], M::value(QList<ExecutionLog>{newer}));
    test::flushLayout();
    ASSERT_TRUE(view->statisticsToggle());
    EXPECT_FALSE(view->statisticsBody()->isVisibleTo(view.get()));

    // Off screen, the read in flight publishes nothing.
    view->onRefreshTick();
    // Unlike destruction, hiding leaves the reader's context alive, so the answer is still
    // delivered. The model has to ignore it itself, and the run list from before must remain. The
    // timer stops as well, so a hidden inspector starts no periodic reads.
    view->hide();
    M::answer(manual.runs[5], M::value(QList<ExecutionLog>{}));
    EXPECT_EQ(view->model().logs(), QList<ExecutionLog>{newer});
    EXPECT_FALSE(view->refreshTimer()->isActive());
}

TEST_F(JobInspectorTest, AReadAnsweredAfterTheInspectorIsGoneDoesNothing)
{
    const CronJob job = saveJob();
    saveRun(job, at(10, 11, 0), 1, 0);
    // Scripted: the answer comes after destruction.
    auto view = inspector(job, manual.reader());
    view->show();
    view.reset();
    // Destroying the inspector clears the QPointer to the read's context, so answer() marks the
    // read as answered without calling back. The test passes if nothing touches the destroyed
    // view.
    test::ManualRunReader::answer(manual.runs[0], test::ManualRunReader::value(QList<ExecutionLog>{}));

    // Real: a worker still reading while the inspector goes.
    auto real = inspector(job, RunReader::from(history));
    real->show();
    real.reset();
    // Lets the worker finish and the event loop deliver. There is no expectation to check: a
    // callback into the destroyed inspector would show as a crash.
    settleReads();
}

TEST_F(JobInspectorTest, RunNowShowsTheRunningStateAndRereadsWhenTheRunEnds)
{
    // The sleep keeps the run going long enough to observe the running state, and exit code 3
    // makes the recorded result recognisable. The job is saved as paused.
    CronJob job = saveJob(u"sleep 0.2; exit 3"_s, false);
    auto view = shownInspector(job);
    EXPECT_EQ(textOf(view.get(), u"stateText"_s), u"一時停止"_s);
    EXPECT_EQ(shown<DetailDot>(view.get(), u"stateDot"_s).value(0)->role(), ThemeColor::TextTertiary);
    EXPECT_EQ(textOf(view.get(), u"pausedText"_s), u"一時停止中 · 実行予定なし"_s);
    EXPECT_TRUE(shown(view.get(), u"upcomingRun"_s).isEmpty());

    // A paused job still runs when asked.
    auto* run = view->findChild<VelmoraPrimaryButton*>(u"runNowButton"_s);
    ASSERT_TRUE(run->isVisibleTo(view.get()));
    run->click();
    // Starting is asynchronous, so the test waits for the store to report the run before it looks
    // at the widgets. The button then gives way to the badge.
    ASSERT_TRUE(test::waitUntil([&] { return store.isRunning(job.id); }));
    EXPECT_FALSE(run->isVisibleTo(view.get()));
    auto* badge = view->findChild<RunningBadge*>(u"runningBadge"_s);
    EXPECT_TRUE(badge->isVisibleTo(view.get()));
    EXPECT_EQ(badge->toolTip(), u"現在実行中です"_s);
    // A second press meanwhile is refused by the store and dropped.
    view->model().runNow();

    // The list was empty before, so one entry means the inspector read the runs again by itself
    // after the end. The generous limit covers a slow machine; the wait ends as soon as the
    // condition holds.
    ASSERT_TRUE(test::waitUntil([&] { return view->model().logs().size() == 1; }, 15000));
    EXPECT_FALSE(store.isRunning(job.id));
    EXPECT_TRUE(run->isVisibleTo(view.get()));
    const ExecutionLog& recorded = view->model().logs().first();
    EXPECT_EQ(recorded.exitCode, 3);
    EXPECT_EQ(recorded.trigger, ExecutionLog::ExecutionTrigger::Manual);
    EXPECT_EQ(textOf(view.get(), u"runExit"_s), u"終了コード 3"_s);
}

TEST_F(JobInspectorTest, ScheduleSwitchSavesThroughTheStoreAndShowsTheStoredState)
{
    const QString folder = home.filePath(u"work"_s);
    QDir(home.path()).mkpath(u"work"_s);
    CronJob job = saveJob(u"make"_s, true, CronJob::JobType::Command, std::nullopt, folder);
    auto view = shownInspector(job);
    // Looks the switch up again at each use. update() can rebuild its card, and a pointer kept
    // from before would then refer to a deleted widget.
    auto switchOf = [&] { return shown<PopoverSwitch>(view.get(), u"scheduleSwitch"_s).value(0); };
    ASSERT_TRUE(switchOf()->isOn());

    switchOf()->click();
    // Read straight from the database, to show that the click was saved and not just displayed.
    const CronJob paused = database->fetchAllJobs().first();
    EXPECT_FALSE(paused.isActive) << "pausing always saves";
    EXPECT_TRUE(switchOf()->isOn()) << "the switch shows the job as given until the presenter hands over the saved one";
    view->update(paused, clock.now());
    EXPECT_FALSE(switchOf()->isOn());
    EXPECT_EQ(textOf(view.get(), u"stateText"_s), u"一時停止"_s);

    // Resuming validates again: with the folder gone it is refused, and nothing changes.
    QDir(folder).removeRecursively();
    switchOf()->click();
    EXPECT_FALSE(database->fetchAllJobs().first().isActive);
    EXPECT_FALSE(switchOf()->isOn());
}

TEST_F(JobInspectorTest, ControlsPressedFromTheKeyboardKeepTheFocusThroughTheirWorkAndRebuilds)
{
    CronJob job = saveJob(u"sleep 0.2"_s, true);
    auto view = shownInspector(job);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Names the focused widget in failure messages, or "none", as focusWidget() is null when no
    // widget of the application has the focus.
    const auto focusName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
    };
    const auto switchOf = [&] { return shown<PopoverSwitch>(view.get(), u"scheduleSwitch"_s).value(0); };

    {
        SCOPED_TRACE("今すぐ実行, hidden while the job runs");
        auto* run = view->findChild<VelmoraPrimaryButton*>(u"runNowButton"_s);
        run->setFocus(Qt::TabFocusReason);
        // The press comes from the key and not from click(), since the subject is where keyboard
        // focus goes. Hiding a focused button normally makes Qt pass the focus on to the next
        // control, where another Space would trigger something else.
        QTest::keyClick(run, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return store.isRunning(job.id); }));
        // Waiting, the focus is on no other control.
        const QWidget* waiting = QApplication::focusWidget();
        // While the button is hidden, some widget must hold the focus, but one that Tab does not
        // stop at. Once the run has been listed, the button is back and has the focus again.
        EXPECT_TRUE(waiting && !(waiting->focusPolicy() & Qt::TabFocus)) << focusName();
        ASSERT_TRUE(test::waitUntil([&] { return view->model().logs().size() == 1; }, 15000));
        EXPECT_TRUE(run->hasFocus()) << focusName();
    }
    {
        SCOPED_TRACE("a run's row, as the next run is listed above it");
        // The run is remembered by its id: the next run is inserted above it, so its row moves
        // from index 0 to 1, and the row widget may be a new one.
        const QString first = view->model().logs().constFirst().id;
        QWidget* row = shown(view.get(), u"historyRow"_s).value(0);
        ASSERT_NE(row, nullptr);
        row->setFocus(Qt::TabFocusReason);
        // Started through the model, so that no button press takes the focus away from the row.
        view->model().runNow();
        ASSERT_TRUE(test::waitUntil([&] { return view->model().logs().size() == 2; }, 15000));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), u"historyRow"_s);
        EXPECT_EQ(QApplication::focusWidget()->property("runId").toString(), first);
    }
    {
        SCOPED_TRACE("the schedule switch, its card rebuilt by the toggle and by the clock");
        switchOf()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(switchOf(), Qt::Key_Space);
        // The first update brings the paused job and the second just a later time. The switch is
        // looked up after each, because the focus has to arrive on whichever widget now stands for
        // it.
        view->update(database->fetchAllJobs().first(), clock.now());
        ASSERT_FALSE(switchOf()->isOn());
        EXPECT_TRUE(switchOf()->hasFocus()) << focusName();
        view->update(database->fetchAllJobs().first(), clock.now().addSecs(10));
        EXPECT_TRUE(switchOf()->hasFocus()) << focusName();
    }
}

// Tab reads the sheet from top to bottom, left to right within a row, reaching every control, and Shift+Tab
// is its exact reverse: as the sheet opens, once its runs have loaded, after the clock's minute rebuilt the
// schedule card and after a run added a row. A run's row that keeps the focus through the rebuild leaves the
// view where the user scrolled it.
TEST_F(JobInspectorTest, TabFollowsTheReadingOrderAsOpenedAndAfterEveryRebuild)
{
    CronJob job = saveJob(u"true"_s, true);
    saveRun(job, at(10, 9, 0), 1.5, 0);
    saveRun(job, at(9, 9, 0), 2.0, 1);
    // Not shownInspector(), which would settle the reads: the order is first checked on the sheet
    // as it opens.
    auto view = inspector(job, RunReader::from(history));
    view->resize(720, 520);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* scroll = view->findChild<QScrollArea*>(u"inspectorScroll"_s);
    QWidget* close = view->findChild<QWidget*>(u"closeButton"_s);
    // Flushes first, so that the probe walks the finished layout. An empty text means it found no
    // fault; otherwise the text describes them. The trace names the stage at which it failed.
    const auto expectReadingOrder = [&](const char* when) {
        SCOPED_TRACE(when);
        test::flushLayout();
        QCoreApplication::processEvents();
        EXPECT_EQ(test::readingOrderFaults(*view, *close, scroll), QString());
    };

    expectReadingOrder("as opened");
    settleReads();
    ASSERT_EQ(shown(view.get(), u"historyRow"_s).size(), 2);
    expectReadingOrder("after the runs load");
    // The fake clock does not move by itself. It is advanced by a full minute and the tick is
    // called directly, in place of waiting for the timer.
    clock.advanceSecs(60);
    view->onRefreshTick();
    expectReadingOrder("after the clock's minute");

    QWidget* row = shown(view.get(), u"historyRow"_s).value(1);
    row->setFocus(Qt::TabFocusReason);
    // Focusing a row may scroll it into view. Setting the bar back to the top stands for a user
    // who scrolls away while the focus stays on the row, and the value must still be 0 after the
    // rebuild.
    scroll->verticalScrollBar()->setValue(0);
    view->model().runNow();
    ASSERT_TRUE(test::waitUntil([&] { return view->model().logs().size() == 3; }, 15000));
    settleReads();
    ASSERT_EQ(shown(view.get(), u"historyRow"_s).size(), 3);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"historyRow"_s);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "the rebuilt row pulled the view to itself";
    expectReadingOrder("after a run");
}

TEST_F(JobInspectorTest, HeaderActionsEscapeAndTheDeleteQuestion)
{
    CronJob job = saveJob();
    auto view = shownInspector(job);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    // Key presses are handled by the active window, so both exposure and activation are awaited
    // before Escape is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    view->findChild<QAbstractButton*>(u"editButton"_s)->click();
    EXPECT_EQ(calls.edit, 1);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(calls.close, 1);

    auto* remove = view->findChild<QAbstractButton*>(u"deleteButton"_s);
    EXPECT_EQ(remove->accessibleName(), u"ジョブを削除"_s);
    remove->click();
    // The question does not block: the fake prompter keeps it open until answer() is called with a
    // button's text. The pointer is null if no question was asked.
    test::RecordingPrompter::ShownAlert* alert = prompter.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alert.title, u"ジョブを削除"_s);
    EXPECT_EQ(alert->alert.message,
              u"「夜間バックアップ」を削除しますか？ スケジュールとすべての実行履歴が削除されます。"
              u"ジョブ設定は通知から復元できますが、実行履歴は戻せません。"_s);
    ASSERT_EQ(alert->alert.buttons.size(), 2);
    EXPECT_EQ(alert->alert.buttons.at(0).role, Prompter::ButtonRole::Cancel);
    EXPECT_EQ(alert->alert.buttons.at(1).role, Prompter::ButtonRole::Destructive);
    // Cancelling must leave the recorded list empty, which shows that the callback waits for the
    // answer and does not run on the button press.
    ASSERT_TRUE(prompter.answer(u"キャンセル"_s));
    EXPECT_TRUE(calls.removed.isEmpty());

    // The job as last handed over is the one deleted.
    job.name = u"改名後"_s;
    // The name is changed on the view's side alone; the database still holds the old one. The
    // deletion must carry the new name, so the inspector may not use the job it was built with.
    view->update(job, clock.now());
    remove->click();
    ASSERT_TRUE(prompter.answer(u"削除"_s));
    ASSERT_EQ(calls.removed.size(), 1);
    EXPECT_EQ(calls.removed.first().name, u"改名後"_s);
}

TEST_F(JobInspectorTest, BodyCardCopiesWhatTheJobRuns)
{
    // One case for each kind of text: a prompt, a missing prompt, and a command. A missing prompt
    // shows a dash, but the dash is not what gets copied.
    const struct
    {
        CronJob::JobType type;
        std::optional<QString> prompt;
        const char16_t* title;
        const char16_t* shownText;
        const char16_t* copied;
    } cases[] = {
        {CronJob::JobType::ClaudePrompt, u"要約して"_s, u"プロンプト", u"要約して", u"要約して"},
        {CronJob::JobType::CodexPrompt, std::nullopt, u"プロンプト", u"—", u""},
        {CronJob::JobType::Command, std::nullopt, u"コマンド", u"echo hi", u"echo hi"},
    };
    for (const auto& c : cases) {
        const CronJob job = saveJob(c.type == CronJob::JobType::Command ? u"echo hi"_s : QString(), true, c.type, c.prompt);
        // The reader's requests are left unanswered here, as the body card depends on the job
        // alone.
        auto view = inspector(job, manual.reader());
        auto* card = view->findChild<VelmoraCard*>(u"bodyCard"_s);
        EXPECT_EQ(card->options().title, QString::fromUtf16(c.title));
        EXPECT_EQ(textOf(view.get(), u"bodyText"_s), QString::fromUtf16(c.shownText));
        // Puts a known text on the clipboard, so a button that copies nothing is noticed and the
        // previous case's text cannot pass for this one's.
        QGuiApplication::clipboard()->setText(u"before"_s);
        shown<QAbstractButton>(view.get(), u"bodyCopyButton"_s).value(0)->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(c.copied));
        EXPECT_TRUE(shown(view.get(), u"folderPath"_s).isEmpty());
    }
    // 5 + 300 + 4 = 309 characters, too long for the 720 pixel window. The label must shorten the
    // path in the middle, keeping both ends on one line, while fullText() still returns it whole.
    const QString longFolder = u"/tmp/"_s + QString(300, u'x') + u"/end"_s;
    auto view = inspector(saveJob(u"ls"_s, true, CronJob::JobType::Command, std::nullopt, longFolder), manual.reader());
    view->show();
    auto* folder = shown<ElidedLabel>(view.get(), u"folderPath"_s).value(0);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->fullText(), longFolder);
    EXPECT_TRUE(folder->text().startsWith(u"/tmp/"_s) && folder->text().endsWith(u"/end"_s)
                && folder->text().contains(u"…"_s) && !folder->text().contains(u'\n'))
        << folder->text().toStdString();
}

TEST_F(JobInspectorTest, HistoryRowOpensAFreshLogSheetForItsRun)
{
    const CronJob job = saveJob();
    const ExecutionLog first = saveRun(job, at(10, 11, 0), 2, 0, u"first out"_s);
    const ExecutionLog second = saveRun(job, at(10, 11, 30), 2, 0, u"second out"_s);
    auto view = shownInspector(job);
    QList<DetailRowButton*> rows = shown<DetailRowButton>(view.get(), u"historyRow"_s);
    ASSERT_EQ(rows.size(), 2);
    // Rows are listed newest first, so index 1 is the run of 11:00, saved as `first`.
    rows.at(1)->click();
    // A QPointer turns null when the dialog is destroyed, which the test uses further down to
    // prove that a closed sheet does not linger.
    QPointer<LogDetailDialog> sheet = view->logSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(view->model().selectedLog()->id, first.id);
    EXPECT_EQ(sheet->size(), QSize(744, 576));
    EXPECT_TRUE(sheet->isModal() || sheet->windowModality() == Qt::WindowModal);
    settleReads();
    // The sheet reads the output itself, as the summaries in the history do not contain it. That
    // is why the reads are settled again before this check.
    EXPECT_EQ(sheet->model().currentOutput(), u"first out"_s);
    sheet->reject();
    EXPECT_FALSE(view->model().selectedLog());
    // Closing schedules the deletion for later. No event loop is running in the test, so the
    // pending deletion is carried out here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);

    // The context menu opens the other run's sheet the same way.
    ASSERT_TRUE(rows.at(0)->hasMenu());
    // The row pointers from before are still used: opening and closing a sheet must not rebuild
    // the history. The menu has a single entry, and triggering it must select row 0, the run of
    // 11:30.
    const QList<QAction*> items = rows.at(0)->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), u"ログを表示"_s);
    items.first()->trigger();
    ASSERT_TRUE(view->logSheet());
    EXPECT_EQ(view->logSheet()->model().log().id, second.id);
    view->logSheet()->reject();
}

} // namespace
} // namespace velmora

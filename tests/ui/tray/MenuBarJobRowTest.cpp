/*
 * Checks a job's row in the tray popover: its switch, context menu, tooltip, hover state and
 * shortened texts. The tests save jobs, start the store, wait until it holds them and only then
 * build and load the view. A click or menu choice is followed through to the store's own list, not
 * just to the widget. Rows are looked up again by name after such a change, as the view may have
 * rebuilt them.
 */
#include "ui/tray/PopoverFixture.h"

#include "ui/tray/PopoverButton.h"
#include "ui/tray/PopoverLabel.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

class MenuBarJobRowTest : public test::PopoverFixture
{
protected:
    /** Opens the row's context menu as a right click would and gives its items' texts. */
    static QMenu* openMenu(MenuBarJobRow& row)
    {
        // The event is handled before sendEvent() returns, so the menu can be looked up right
        // after it, provided the row opens it without blocking. What comes back is the menu
        // itself, or null if there is none; texts() reads its items.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 25), row.mapToGlobal(QPoint(100, 25)));
        QCoreApplication::sendEvent(&row, &event);
        return row.findChild<QMenu*>(u"jobRowMenu"_s);
    }
    // Separators become "---", so one list comparison covers both the items and their order. Each
    // entry must be enabled as well.
    static QStringList texts(const QMenu& menu)
    {
        QStringList result;
        for (const QAction* action : menu.actions()) {
            result << (action->isSeparator() ? u"---"_s : action->text());
            EXPECT_TRUE(action->isEnabled());
        }
        return result;
    }
    // Finds the action by object name because the toggle's text changes with the job's state.
    // Triggering an action from code does not close its menu, hence the explicit close.
    static void trigger(QMenu& menu, const QString& name)
    {
        QAction* action = menu.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
        menu.close();
    }
    // Gives null for an unknown name. The pointer leads into the store's list, which changes as
    // jobs do, so callers use it at once and ask again after each wait.
    const CronJob* stored(const QString& name) const
    {
        for (const CronJob& job : store->jobs()) {
            if (job.name == name) {
                return &job;
            }
        }
        return nullptr;
    }
};

TEST_F(MenuBarJobRowTest, Switch_PausesThroughTheStoreAndARefusedResumeLeavesItOff)
{
    saveJob(u"alpha"_s);
    // A shell command with restricted permission cannot be resumed: validation refuses it.
    saveJob(u"locked"_s, u"*/5 * * * *"_s, false, u"true"_s, CronJob::ExecutionPermission::Restricted);
    JobStore& jobs = startStore();
    waitForJobs(2);
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);

    PopoverSwitch* alphaSwitch = rowNamed(view, u"alpha"_s)->activeSwitch();
    EXPECT_TRUE(alphaSwitch->isOn());
    QTest::mouseClick(alphaSwitch, Qt::LeftButton);
    // The job is looked up anew at each poll, and a moment without it counts as not yet paused.
    ASSERT_TRUE(test::waitUntil([&] { return stored(u"alpha"_s) && !stored(u"alpha"_s)->isActive; }));
    MenuBarJobRow* alpha = rowNamed(view, u"alpha"_s);
    EXPECT_FALSE(alpha->activeSwitch()->isOn());
    EXPECT_EQ(alpha->activeSwitch()->accessibleValue(), u"オフ"_s);
    EXPECT_EQ(alpha->toolTip(), u"一時停止中"_s);
    EXPECT_EQ(alpha->nextTimeText(), std::nullopt);
    // Alpha has just been paused and locked was saved paused, so none of the two is active.
    EXPECT_EQ(view.findChild<PopoverLabel*>(u"countsLabel"_s)->text(), u"0/2 有効"_s);

    PopoverSwitch* lockedSwitch = rowNamed(view, u"locked"_s)->activeSwitch();
    QTest::mouseClick(lockedSwitch, Qt::LeftButton);
    EXPECT_FALSE(lockedSwitch->isOn()); // the click alone never flips it
    // The condition never holds, so the whole limit of 200 is spent. That gives a late, wrong
    // change time to show before the checks below.
    test::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(stored(u"locked"_s)->isActive);
    EXPECT_FALSE(rowNamed(view, u"locked"_s)->activeSwitch()->isOn());
}

TEST_F(MenuBarJobRowTest, ContextMenu_RunNowSeparatorAndPauseOrResume)
{
    saveJob(u"alpha"_s);
    saveJob(u"paused"_s, u"*/5 * * * *"_s, false);
    JobStore& jobs = startStore();
    waitForJobs(2);
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);

    QMenu* pausedMenu = openMenu(*rowNamed(view, u"paused"_s));
    ASSERT_NE(pausedMenu, nullptr);
    EXPECT_EQ(texts(*pausedMenu), (QStringList{u"今すぐ実行"_s, u"---"_s, u"再開"_s}));
    // Both menus use the same action name; what it does follows from the job's state, resuming
    // here and pausing for alpha below.
    trigger(*pausedMenu, u"toggleAction"_s);
    ASSERT_TRUE(test::waitUntil([&] { return stored(u"paused"_s)->isActive; }));

    // Opened only now, after the first change has gone through the store, so the row is one the
    // view currently shows.
    QMenu* alphaMenu = openMenu(*rowNamed(view, u"alpha"_s));
    ASSERT_NE(alphaMenu, nullptr);
    EXPECT_EQ(texts(*alphaMenu), (QStringList{u"今すぐ実行"_s, u"---"_s, u"一時停止"_s}));
    trigger(*alphaMenu, u"toggleAction"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !stored(u"alpha"_s)->isActive; }));
}

TEST_F(MenuBarJobRowTest, RunNow_OutlivesThePopoverAndShowsRunningUntilTheNextLoad)
{
    // The half-second sleep keeps the job running long enough for the running state to be seen.
    const CronJob alpha = saveJob(u"alpha"_s, u"*/5 * * * *"_s, true, u"sleep 0.5"_s);
    // A finished run that ended with 2 makes the badge visible from the start, so its
    // disappearance below means something.
    saveRun(alpha, 60, 2);
    JobStore& jobs = startStore();
    waitForJobs(1);
    QList<ExecutionLog> recorded;
    // Connected with the store as context, not the view, so runs are still recorded once the
    // popover is gone.
    QObject::connect(&jobs.runner(), &JobRunner::runRecorded, &jobs,
                     [&](const ExecutionLog& log) { recorded.append(log); });

    {
        // The view lives only in this inner scope; its end destroys the popover just after the
        // second run has been asked for.
        MenuBarPopoverView view(jobs, *history, clock);
        showAndLoad(view);
        auto* badge = view.findChild<PopoverButton*>(u"failureBadgeButton"_s);
        EXPECT_TRUE(badge->isVisible());

        QMenu* menu = openMenu(*rowNamed(view, u"alpha"_s));
        ASSERT_NE(menu, nullptr);
        trigger(*menu, u"runNowAction"_s);
        ASSERT_TRUE(test::waitUntil([&] { return jobs.isRunning(alpha.id); }));
        MenuBarJobRow* row = rowNamed(view, u"alpha"_s);
        EXPECT_EQ(row->toolTip(), u"実行中"_s);
        EXPECT_EQ(row->dotColor(), VelmoraTheme::info());
        EXPECT_FALSE(badge->isVisible()); // a running job does not count as failing

        // The run ends with 0: the reload it triggers shows success and the badge stays away.
        ASSERT_TRUE(test::waitUntil([&] { return !jobs.isRunning(alpha.id); }, 10000));
        // A separate wait, because the end of the run and the view's reading of its log are two
        // steps: the store can be done before the view has the new exit code.
        ASSERT_TRUE(test::waitUntil([&] { return view.lastLogByJob().value(alpha.id).exitCode == 0; }));
        EXPECT_EQ(rowNamed(view, u"alpha"_s)->toolTip(), u"前回の実行は成功"_s);
        EXPECT_FALSE(badge->isVisible());

        // Started again, then the popover goes away at once.
        menu = openMenu(*rowNamed(view, u"alpha"_s));
        ASSERT_NE(menu, nullptr);
        trigger(*menu, u"runNowAction"_s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return recorded.size() == 2; }, 10000));
    EXPECT_EQ(recorded.at(1).exitCode, 0);
    EXPECT_EQ(recorded.at(1).trigger, ExecutionLog::ExecutionTrigger::Manual);
    // One run saved beforehand and two started from the menu make 3.
    EXPECT_EQ(database->fetchLogSummaries(alpha.id, -1).size(), 3);
}

TEST_F(MenuBarJobRowTest, Pointer_HoverAndTheRowTooltipOverItsChildren)
{
    const CronJob alpha = saveJob(u"alpha"_s);
    saveRun(alpha, 60, 124);
    JobStore& jobs = startStore();
    waitForJobs(1);
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuBarJobRow* row = rowNamed(view, u"alpha"_s);

    EXPECT_FALSE(row->isHovered());
    QTest::mouseMove(row, QPoint(60, 25));
    EXPECT_TRUE(test::waitUntil([&] { return row->isHovered(); }));
    // Onto the switch: still over the row.
    QTest::mouseMove(row->activeSwitch(), QPoint(4, 4));
    // Checked without waiting, since Qt sends a widget no leave event when the pointer moves onto
    // its child.
    EXPECT_TRUE(row->isHovered());
    QTest::mouseMove(&view, QPoint(60, 10)); // the header
    EXPECT_TRUE(test::waitUntil([&] { return !row->isHovered(); }));

    // The switch has no tooltip of its own: hovering it shows the row's.
    const QPoint inSwitch(4, 4);
    // Qt passes a tooltip event that a widget leaves unhandled on to its parent, which is how the
    // row gets to answer for its switch.
    QHelpEvent help(QEvent::ToolTip, inSwitch, row->activeSwitch()->mapToGlobal(inSwitch));
    QCoreApplication::sendEvent(row->activeSwitch(), &help);
    EXPECT_EQ(QToolTip::text(), u"前回の実行に失敗（終了コード 124）"_s);
    // The tooltip's text is shared by the whole application, so it is cleared before another test
    // can see it.
    QToolTip::hideText();
}

TEST_F(MenuBarJobRowTest, Pointer_OnlyOneRowIsLitAndNoneAfterThePopoverHides)
{
    saveJob(u"alpha"_s);
    saveJob(u"beta"_s);
    JobStore& jobs = startStore();
    waitForJobs(2);
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    MenuBarJobRow* alpha = rowNamed(view, u"alpha"_s);
    MenuBarJobRow* beta = rowNamed(view, u"beta"_s);

    QTest::mouseMove(alpha, QPoint(60, 25));
    ASSERT_TRUE(test::waitUntil([&] { return alpha->isHovered(); }));
    // A leave lost to a popup's grab: entering another row still leaves exactly one lit.
    QEnterEvent enter(QPointF(60, 25), QPointF(60, 25), beta->mapToGlobal(QPointF(60, 25)));
    // Alpha gets no leave event here and could not clear itself by one; it has to go dark because
    // beta was entered.
    QCoreApplication::sendEvent(beta, &enter);
    EXPECT_TRUE(beta->isHovered());
    EXPECT_FALSE(alpha->isHovered());

    // The pointer is not moved off beta, so hiding the popover must be enough to clear it.
    view.hide();
    EXPECT_FALSE(beta->isHovered());
}

TEST_F(MenuBarJobRowTest, LongTexts_AreCutToOneLineAndTheRowStaysFiftyHigh)
{
    // Holds markup and a line break besides being too long, so one name covers all three cases.
    const QString longName = u"Nightly <b>backup</b> of every project folder\nand the mail archive to the NAS"_s;
    const QString longSchedule = u"0,5,10,15,20,25,30,35,40,45,50,55 0,2,4,6,8,10,12,14,16,18,20,22 * * 1-5"_s;
    saveJob(longName, longSchedule);
    JobStore& jobs = startStore();
    waitForJobs(1);
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);
    // value(0) gives null for an empty list instead of reading past its end, which the next check
    // turns into a plain failure.
    MenuBarJobRow* row = view.rows().value(0);
    ASSERT_NE(row, nullptr);

    EXPECT_EQ(row->height(), 50);
    const QString name = row->displayedName();
    // U+2026 is the ellipsis that marks a cut text.
    EXPECT_TRUE(name.endsWith(QChar(0x2026))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(u"Nightly <b>backup</b>"_s)); // markup is shown as typed
    EXPECT_FALSE(name.contains(u'\n'));
    EXPECT_TRUE(row->displayedSchedule().endsWith(QChar(0x2026)));
    EXPECT_TRUE(row->displayedSchedule().startsWith(u"0,5,10"_s));
    // Both texts end before the next-run time and the switch.
    const int room = row->activeSwitch()->x() - 10 - 38;
    // Measures the shortened name in the semibold 14 font, so this holds only as long as the row
    // draws its name in that font.
    EXPECT_LE(QFontMetrics(VelmoraTheme::ui(14, FontWeight::Semibold)).horizontalAdvance(name), room);
}

} // namespace
} // namespace velmora

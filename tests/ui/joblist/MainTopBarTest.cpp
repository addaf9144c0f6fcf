/*
 * Drives the main window's top bar with real clicks and key presses and checks what reaches the
 * view, the stores and the layout. A test first calls showView, which makes the window that bar(),
 * field() and sortControl() then reach through the fixture's view pointer, so those helpers are of
 * use only afterwards. Clicks act on the bar's widgets, while results are mostly read back from
 * MainWindowView, which holds the destination, search text, sort and selection. The reload tests
 * change the database behind the store's back and let clickReload count the signals that one click
 * causes. Geometry is read only after the events that lay out the window have run.
 */
#include "storage/sql/Connection.h"
#include "ui/kit/VelmoraIconButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainTopBar.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/NextUpRibbon.h"
#include "ui/mainwindow/SearchField.h"
#include "ui/mainwindow/SortControl.h"

#include "JobListFixture.h"

#include <QLineEdit>
#include <QMenu>

// Runs in UTC with the window's clock at 2026-03-20 12:00.
namespace velmora::test {
namespace {

using namespace Qt::StringLiterals;

class MainTopBarTest : public JobListFixture
{
protected:
    MainTopBar& bar() const { return *view->topBar(); }
    SearchField& field() const { return *bar().searchField(); }
    SortControl& sortControl() const { return *bar().sortControl(); }

    // Triggers the menu entry whose text equals the label exactly, without opening the popup. An
    // unknown label records a failure but does not stop the test, so the caller's own checks still
    // run against the unchanged sort.
    void pick(const QString& label)
    {
        for (QAction* action : sortControl().menu()->actions()) {
            if (action->text() == label) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no sort entry " << label.toStdString();
    }

    // Each field is a number of signals seen, not of rows read. A read of the jobs that fails
    // emits no jobsChanged and so leaves jobReads at 0.
    struct ReloadCounts
    {
        qsizetype jobReads = 0;
        qsizetype historyLoads = 0;
        qsizetype automationLoads = 0;
        int serviceRefreshes = 0;
    };

    /** Shows the list, lets the first loads end, clicks reload and counts what it set going. */
    ReloadCounts clickReload()
    {
        MainWindowView& v = showView(SidebarItem::AllJobs);
        // The refresh started by showing the window must be over before anything is counted;
        // otherwise its end or its late results could be taken for the click's.
        EXPECT_TRUE(waitUntil([&] { return !v.serviceStore()->refreshing(); }));
        setAutomations({});
        QSignalSpy jobs(store.get(), &JobStore::jobsChanged);
        QSignalSpy logs(&v, &MainWindowView::logsRead);
        QSignalSpy automations(v.automationStore(), &CodexAutomationStore::automationsChanged);
        ReloadCounts counts;
        // The signal fires at both the start and the end of a refresh. Adding 1 only while
        // refreshing() is true makes one full refresh count as 1, not 2.
        QObject::connect(v.serviceStore(), &ServiceStore::refreshingChanged, &v,
                         [&] { counts.serviceRefreshes += v.serviceStore()->refreshing() ? 1 : 0; });
        QTest::mouseClick(bar().reloadButton(), Qt::LeftButton);
        // The jobs are read before the click returns; the rest arrives later.
        counts.jobReads = jobs.size();
        EXPECT_TRUE(waitForCount(logs, 1));
        EXPECT_TRUE(waitForCount(automations, 1));
        EXPECT_TRUE(waitUntil([&] { return !v.serviceStore()->refreshing(); }));
        // The waits above end at the first signal. This extra time lets a second, unwanted load
        // arrive, so that a caller expecting exactly 1 would see 2.
        QTest::qWait(100);
        counts.historyLoads = logs.size();
        counts.automationLoads = automations.size();
        // The lambda holds a reference to the local counts, so it must be cut off before this
        // function returns. A lambda cannot be named as a slot; the null slot matches every
        // connection from this signal to v.
        QObject::disconnect(v.serviceStore(), &ServiceStore::refreshingChanged, &v, nullptr);
        return counts;
    }
};

TEST_F(MainTopBarTest, TextsAndControls_FollowTheDestination)
{
    struct Case
    {
        SidebarItem item;
        const char* title;
        const char* placeholder;
        const char* accessibleName;
        const char* hint;
        bool sort;
        const char* add;
        const char* addAccessibleName;
    };
    const char* jobsPlaceholder = "ジョブ・オートメーションを検索";
    const char* jobsName = "ジョブとオートメーションを検索";
    const char* jobsHint = "名前、スケジュール、作業フォルダで絞り込みます";
    const Case cases[] = {
        {SidebarItem::Overview, "概要", jobsPlaceholder, jobsName, jobsHint, false, "新規ジョブ", "新しいジョブを作成"},
        {SidebarItem::AllJobs, "すべてのジョブ", jobsPlaceholder, jobsName, jobsHint, true, "新規ジョブ",
         "新しいジョブを作成"},
        {SidebarItem::Failing, "失敗", jobsPlaceholder, jobsName, jobsHint, true, "新規ジョブ", "新しいジョブを作成"},
        {SidebarItem::Automations, "オートメーション", jobsPlaceholder, jobsName, jobsHint, true, "新規ジョブ",
         "新しいジョブを作成"},
        {SidebarItem::Services, "サービス", "サービスを検索…", "サービスを検索", "名前、launchdラベル、ポートで絞り込みます",
         false, "サービスを追加", "サービスを追加"},
    };
    // Paused is not in the table, so even the first case is a real change of destination.
    MainWindowView& v = showView(SidebarItem::Paused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        v.setSidebarItem(c.item);
        // Checked twice on purpose: the bar must use the shared label function, and that function
        // must give the expected wording.
        EXPECT_EQ(bar().titleLabel()->text(), sidebarItemLabel(c.item));
        EXPECT_EQ(bar().titleLabel()->text(), QString::fromUtf8(c.title));
        const QLineEdit* edit = v.findChild<QLineEdit*>(u"searchLineEdit"_s);
        // The lookup by object name must give the same widget as the accessor, which ties the name
        // searchLineEdit to the field that the window really uses.
        ASSERT_EQ(edit, v.searchField());
        EXPECT_EQ(edit->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(edit->accessibleName(), QString::fromUtf8(c.accessibleName));
        EXPECT_EQ(edit->accessibleDescription(), QString::fromUtf8(c.hint));
        // Sorting is offered for the three list destinations in the table and hidden for the
        // overview and the services.
        EXPECT_EQ(sortControl().isVisible(), c.sort);
        const auto* add = v.findChild<VelmoraPrimaryButton*>(u"addButton"_s);
        EXPECT_EQ(add->text(), QString::fromUtf8(c.add));
        EXPECT_EQ(add->accessibleName(), QString::fromUtf8(c.addAccessibleName));
        EXPECT_EQ(add->systemImage(), u"plus"_s);
    }

    // One row, in the designed order, with the field 312 wide or as much wider as its texts need.
    v.setSidebarItem(SidebarItem::AllJobs);
    // Layout changes are posted as events; without this the geometry below could still be the one
    // from before the switch.
    QCoreApplication::processEvents();
    const auto* reload = v.findChild<VelmoraIconButton*>(u"reloadButton"_s);
    EXPECT_EQ(reload->toolTip(), u"再読み込み（Ctrl+R）"_s);
    EXPECT_EQ(reload->accessibleName(), u"再読み込み"_s);
    EXPECT_EQ(reload->symbol(), u"arrow.clockwise"_s);
    EXPECT_GE(field().width(), SearchField::fieldWidth);
    const QList<QWidget*> order = {bar().titleLabel(), &field(), &sortControl(), bar().reloadButton(), bar().addButton()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        // right() is the last pixel inside a widget, so neighbours that touch still pass: a right
        // of 99 is less than a left of 100. An overlap or a swapped order fails.
        EXPECT_LT(order[i - 1]->geometry().right(), order[i]->geometry().left()) << i;
        EXPECT_EQ(order[i - 1]->geometry().center().y(), order[i]->geometry().center().y()) << i;
    }
    // The add button ends 20 from the edge; the pane starts under the bar and its divider.
    EXPECT_EQ(bar().width() - bar().addButton()->geometry().right() - 1, 20);
    EXPECT_EQ(v.paneStack()->mapTo(&v, QPoint(0, 0)).y(), bar().mapTo(&v, QPoint(0, bar().height())).y() + 1);
}

// Picking the active key reverses its direction; picking another key starts it in that key's own
// direction, which is descending for the last run and ascending for the next run and the name.
TEST_F(MainTopBarTest, SortPicks_ChooseOrReverseAndAlwaysClearTheSelection)
{
    struct Step
    {
        const char* pick;
        JobSort sort;
        bool ascending;
        const char* arrow;
    };
    // From the default, the next run ascending.
    const Step steps[] = {
        {"前回実行", JobSort::LastRun, false, "arrow.down"},
        {"前回実行", JobSort::LastRun, true, "arrow.up"},
        {"次回実行", JobSort::NextRun, true, "arrow.up"},
        {"次回実行", JobSort::NextRun, false, "arrow.down"},
        {"名前", JobSort::Name, true, "arrow.up"},
        {"前回実行", JobSort::LastRun, false, "arrow.down"},
    };
    MainWindowView& v = showView(SidebarItem::AllJobs);
    const QMenu* menu = sortControl().menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(sortControl().popupMode(), QToolButton::InstantPopup);
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts.append(action->text());
        EXPECT_FALSE(action->isCheckable());
    }
    EXPECT_EQ(texts, (QStringList{u"次回実行"_s, u"名前"_s, u"前回実行"_s}));
    // The expected values in the table hold only from this starting state, so the test stops here
    // if the default differs.
    ASSERT_EQ(v.sort(), JobSort::NextRun);
    ASSERT_TRUE(v.sortAscending());

    for (const Step& step : steps) {
        SCOPED_TRACE(step.pick);
        // Set again in every step because each pick clears it; otherwise only the first step would
        // prove anything about the selection.
        v.setSelectedItemID(u"job:x"_s);
        pick(QString::fromUtf8(step.pick));
        EXPECT_EQ(v.sort(), step.sort);
        EXPECT_EQ(v.sortAscending(), step.ascending);
        EXPECT_EQ(v.selectedItemID(), std::nullopt);
        EXPECT_EQ(sortControl().text(), jobSortLabel(step.sort));
        EXPECT_EQ(sortControl().directionSymbol(), QString::fromUtf8(step.arrow));
    }
}

TEST_F(MainTopBarTest, Search_AnyTextOffersClearingWhichEmptiesItAndTheSelection)
{
    MainWindowView& v = showView(SidebarItem::AllJobs);
    EXPECT_TRUE(field().keyHint()->isVisible());
    EXPECT_EQ(field().keyHint()->accessibleName(), u"Ctrl+K"_s);
    EXPECT_FALSE(field().clearButton()->isVisible());

    // A single space shows that the clear button depends on the text being non-empty, not on it
    // having anything left after trimming. The key hint and the clear button take turns: one is
    // visible while the other is hidden.
    QTest::keyClick(v.searchField(), Qt::Key_Space);
    EXPECT_EQ(v.searchText(), u" "_s);
    EXPECT_TRUE(field().clearButton()->isVisible());
    EXPECT_FALSE(field().keyHint()->isVisible());
    EXPECT_EQ(field().clearButton()->accessibleName(), u"検索をクリア"_s);
    // The line edit's own clear button would show on other conditions: there is none.
    EXPECT_FALSE(v.searchField()->isClearButtonEnabled());

    v.setSearchText(u"abc"_s);
    v.setSelectedItemID(u"job:x"_s);
    // Created after the text is set, so it counts only what the click does. One signal means the
    // text goes from abc to empty in a single step.
    QSignalSpy changes(&v, &MainWindowView::searchTextChanged);
    QTest::mouseClick(field().clearButton(), Qt::LeftButton);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(v.searchText(), QString());
    EXPECT_EQ(v.searchField()->text(), QString());
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    // Clearing drops the text and the selection but leaves the destination alone.
    EXPECT_EQ(v.sidebarItem(), SidebarItem::AllJobs);
    EXPECT_TRUE(field().keyHint()->isVisible());
    EXPECT_FALSE(field().clearButton()->isVisible());
}

TEST_F(MainTopBarTest, Search_PlaceholderAndKeyHintFitAtTheMinimumAndLargestWindow)
{
    for (const QSize& size : {MainWindow::minimumContentSize, QSize(1440, 880)}) {
        for (const SidebarItem destination : {SidebarItem::AllJobs, SidebarItem::Services}) {
            SCOPED_TRACE(size.width());
            // The view is shown anew for each size and destination, so the field and its line edit
            // are fetched after this call and not kept from the round before.
            showView(destination, size);
            QLineEdit* edit = field().lineEdit();
            // QLineEdit keeps 2 px on each side of its text; the rest must hold the whole placeholder.
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), edit->width() - 4)
                << edit->placeholderText().toStdString();
            const QRect hint = field().keyHint()->geometry();
            EXPECT_TRUE(field().keyHint()->isVisible());
            EXPECT_LE(edit->geometry().right(), hint.left());
            // Keeps room between the hint and the field's right end: in a field 312 wide, the
            // hint's last pixel may be at most 302.
            EXPECT_LE(hint.right(), field().width() - 10);
            // Nothing after it in the bar is pushed over it.
            const QRect inBar(field().mapTo(&bar(), QPoint(0, 0)), field().size());
            EXPECT_LE(inBar.right(), bar().addButton()->mapTo(&bar(), QPoint(0, 0)).x());
            EXPECT_LE(inBar.right(), bar().reloadButton()->mapTo(&bar(), QPoint(0, 0)).x());
        }
    }
}

TEST_F(MainTopBarTest, Search_FocusStrengthensTheBorder)
{
    MainWindowView& v = showView(SidebarItem::AllJobs);
    v.activateWindow();
    // A widget gets keyboard focus only in the active window, so without this the focus checks
    // would fail for reasons that have nothing to do with the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // Takes the focus away from the search field, in case it had it from the start, so that the
    // first colour sampled is really the unfocused one.
    v.setFocus();
    ASSERT_FALSE(v.searchFocused());
    // The border's top edge, midway along, where nothing else is drawn.
    const QPoint edge(field().width() / 2, 0);
    // grab() returns an image in device pixels while the point is in logical ones. At a ratio of
    // 2, the point (156, 0) of a field 312 wide is read at (312, 0).
    const QColor unfocused = field().grab().toImage().pixelColor(edge * field().devicePixelRatioF());

    v.searchField()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(v.searchFocused());
    EXPECT_TRUE(field().focusedLook());
    const QColor focused = field().grab().toImage().pixelColor(edge * field().devicePixelRatioF());
    EXPECT_NE(focused, unfocused);

    v.setFocus();
    EXPECT_FALSE(v.searchFocused());
    EXPECT_FALSE(field().focusedLook());
    EXPECT_EQ(field().grab().toImage().pixelColor(edge * field().devicePixelRatioF()), unfocused);

    // Focus asked for through the root reaches the field.
    v.setSearchFocused(true);
    EXPECT_TRUE(v.searchField()->hasFocus());
}

// One button serves both forms, and the current destination decides which opens.
TEST_F(MainTopBarTest, AddButton_OpensTheJobSheetOrTheServiceForm)
{
    MainWindowView& v = showView(SidebarItem::Overview);
    QTest::mouseClick(bar().addButton(), Qt::LeftButton);
    EXPECT_TRUE(v.showAddSheet());
    ASSERT_NE(v.currentSheet(), nullptr);
    // Rejecting the sheet must also reset showAddSheet; the check after the second click relies on
    // starting from false.
    v.currentSheet()->reject();
    EXPECT_FALSE(v.showAddSheet());

    v.setSidebarItem(SidebarItem::Services);
    QTest::mouseClick(bar().addButton(), Qt::LeftButton);
    EXPECT_TRUE(v.showAddService());
    EXPECT_FALSE(v.showAddSheet());
    // The service form is not a sheet: it is open while currentSheet() stays null.
    EXPECT_EQ(v.currentSheet(), nullptr);
}

TEST_F(MainTopBarTest, Reload_OutsideAWindow_RereadsTheJobsThenTheHistoryAutomationsAndServices)
{
    const CronJob kept = saveJob(u"kept"_s);
    // The store must already hold the job under its old name, or finding the new name later would
    // not prove that the reload read it again.
    waitForJobs(1);
    // Written by another connection, whose writes this process's watch does not see.
    Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 5000).execute(u"UPDATE jobs SET name = 'renamed'"_s);
    const ReloadCounts counts = clickReload();
    EXPECT_EQ(counts.jobReads, 1);
    ASSERT_EQ(store->jobs().size(), 1);
    EXPECT_EQ(store->jobs().first().name, u"renamed"_s);
    // The next run is looked up by job id, so it must still be there after the jobs have been
    // replaced by the ones just read.
    EXPECT_TRUE(store->nextExecutionByJob().contains(kept.id));
    EXPECT_EQ(counts.historyLoads, 1);
    EXPECT_EQ(counts.automationLoads, 1);
    EXPECT_EQ(counts.serviceRefreshes, 1);
}

TEST_F(MainTopBarTest, Reload_WhenTheJobsCannotBeRead_KeepsThemSilentlyAndRefreshesTheRest)
{
    const CronJob kept = saveJob(u"kept"_s);
    waitForJobs(1);
    Connection::open(database->dbPath(), Connection::Mode::ReadWrite, 5000)
        .execute(u"ALTER TABLE jobs RENAME TO jobs_moved"_s);
    const ReloadCounts counts = clickReload();
    // No change is announced, and the checks below show that the store keeps the old job with its
    // next run instead of becoming empty.
    EXPECT_EQ(counts.jobReads, 0);
    ASSERT_EQ(store->jobs().size(), 1);
    EXPECT_EQ(store->jobs().first().id, kept.id);
    EXPECT_TRUE(store->nextExecutionByJob().contains(kept.id));
    EXPECT_EQ(view->errorAlert(), nullptr);
    EXPECT_EQ(counts.historyLoads, 1);
    EXPECT_EQ(counts.automationLoads, 1);
    EXPECT_EQ(counts.serviceRefreshes, 1);
}

TEST_F(MainTopBarTest, NextUpStrip_StandsInTheListPaneOverTheListArea)
{
    const CronJob soon = saveJob(u"soon"_s);
    waitForJobs(1);
    MainWindowView& v = showView(SidebarItem::AllJobs);
    // Index 1 of the stack is the list pane. The strip and the list area are both inside it, so
    // all positions below are mapped to its coordinates.
    QWidget* listPane = v.paneStack()->widget(1);
    ASSERT_EQ(v.listArea(), pane);
    EXPECT_TRUE(listPane->isAncestorOf(v.nextUpRibbon()));
    EXPECT_TRUE(listPane->isAncestorOf(pane));
    ASSERT_TRUE(v.nextUpRibbon()->isVisible());
    const QRect strip(v.nextUpRibbon()->mapTo(listPane, QPoint(0, 0)), v.nextUpRibbon()->size());
    EXPECT_EQ(strip.left(), 20);
    EXPECT_EQ(listPane->width() - strip.right() - 1, 20);
    EXPECT_EQ(strip.top(), 12);
    // The list starts on the first pixel below the strip: a strip with its top at 12 and a height
    // of 40 ends on pixel 51, and the list begins at 52.
    EXPECT_EQ(pane->mapTo(listPane, QPoint(0, 0)).y(), strip.bottom() + 1);

    // Nothing to come: neither the strip nor its padding takes room.
    ASSERT_FALSE(store->deleteJob(soon).has_value());
    waitForJobs(0);
    v.flush();
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.nextUpRibbon()->isVisible());
    EXPECT_EQ(pane->mapTo(listPane, QPoint(0, 0)).y(), 0);
}

} // namespace
} // namespace velmora::test

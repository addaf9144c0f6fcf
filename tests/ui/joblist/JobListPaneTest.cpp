/*
 * Drives the list pane as a user would and checks what it shows and what it sets off. A typical
 * test saves jobs, waits for the store, shows the window, then clicks, opens a menu or changes the
 * window's state. Results are read from the row facts, the window, the job store, the database or
 * the recording workspace. Expected countdowns and ages follow from the fixed noon clock, so
 * changing that start time changes many of the texts. Changes made directly on the window need
 * flush() before the rows or the pane's state are read.
 */
#include "ui/joblist/JobListEmptyState.h"
#include "ui/joblist/JobListNoMatchState.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"

#include "JobListFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>

#include <memory>

// Runs in UTC with the window's clock at 2026-03-20 12:00.
namespace velmora::test {
namespace {

using namespace Qt::StringLiterals;

// The window's selection, hover and detail target hold this row id, not the bare job id.
QString rowID(const CronJob& job)
{
    return JobListItem::jobRowID(job.id);
}

// Separators appear as a dash, so a comparison checks the grouping of the entries as well as their
// order.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts.append(action->isSeparator() ? u"—"_s : action->text());
    }
    return texts;
}

// The text must match exactly, ellipsis included. A miss records a failure and returns null, so
// the test itself goes on.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// The rule fires daily at 9:00, which at noon has passed, so an active one counts down to tomorrow
// at 09:00. Model, folders and runs stay empty unless the test fills them.
CodexAutomation automation(const QString& id, const QString& filePath, const QString& status = u"ACTIVE"_s)
{
    CodexAutomation a;
    a.id = id;
    a.name = u"整理 "_s + id;
    a.status = status;
    a.rrule = u"FREQ=DAILY;BYHOUR=9;BYMINUTE=0"_s;
    a.filePath = filePath;
    return a;
}

using JobListTest = JobListFixture;

// --- Rows --------------------------------------------------------------------------------------------------

TEST_F(JobListTest, JobRows_ShowEveryStateInTheirTexts)
{
    // Seen from noon on 20 March, 12:30 is 30 minutes away, the daily 9:00 has passed and moves to
    // tomorrow, and 9:00 on the first of the month falls on 4/1.
    const CronJob soon = saveJob(u"soon"_s, u"30 12 * * *"_s);
    const CronJob tomorrow = saveJob(u"tomorrow"_s, u"0 9 * * *"_s);
    const CronJob later = saveJob(u"later"_s, u"0 9 1 * *"_s);
    const CronJob paused = saveJob(u"paused"_s, u"0 9 * * *"_s, false);
    const CronJob failed = saveJob(u"failed"_s, u"30 12 * * *"_s);
    const CronJob broken = saveJob(u"broken"_s, u"every blue moon"_s);
    saveRun(soon.id, 2 * 3600, 0, 4);
    // This is the latest run: it lasts from 11:00:00 to 11:00:06, so its end is 59 minutes 54
    // seconds old and shows as 59 minutes. The age counts from the end of a run, not its start.
    saveRun(soon.id, 3600, 0, 6);
    saveRun(failed.id, 600, 2);
    waitForJobs(6);
    MainWindowView& v = showView();

    const struct
    {
        CronJob job;
        const char16_t* countdown;
        const char16_t* result;
        ThemeColor resultColor;
        const char16_t* dotHelp;
    } cases[] = {
        {soon, u"30分後", u"✓ 59分前", ThemeColor::Success, u"前回の実行は成功"},
        {tomorrow, u"明日 09:00", u"実行なし", ThemeColor::TextTertiary, u"完了した実行はまだありません"},
        {later, u"4/1 09:00", u"実行なし", ThemeColor::TextTertiary, u"完了した実行はまだありません"},
        {paused, u"一時停止", u"実行なし", ThemeColor::TextTertiary, u"一時停止中"},
        {failed, u"30分後", u"✗ 終了コード 2", ThemeColor::Danger, u"前回の実行は失敗"},
        {broken, u"—", u"実行なし", ThemeColor::TextTertiary, u"完了した実行はまだありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job.name.toStdString());
        const JobListRowFacts f = facts(rowID(c.job));
        EXPECT_EQ(f.countdown, QString::fromUtf16(c.countdown));
        // The colour depends on the active flag alone: the broken job has no next time, yet its
        // dash is drawn in the accent colour.
        EXPECT_EQ(f.countdownColor, c.job.isActive ? ThemeColor::AccentText : ThemeColor::TextTertiary);
        // The entries are indexed next, so a wrong count has to stop the test. The first is the
        // last result, the second the average duration.
        ASSERT_EQ(f.trailing.size(), 2);
        EXPECT_EQ(f.trailing[0].text, QString::fromUtf16(c.result));
        EXPECT_EQ(f.trailing[0].tint.color, c.resultColor);
        EXPECT_EQ(f.dotHelp, QString::fromUtf16(c.dotHelp));
        EXPECT_EQ(f.chip, c.job.schedule);
        EXPECT_EQ(f.symbol, u"terminal"_s);
    }
    // Two durations draw the line in colour; none leaves the average dashed and grey.
    EXPECT_EQ(facts(rowID(soon)).sparklineColor, ThemeColor::Info);
    EXPECT_EQ(facts(rowID(soon)).trailing[1].tint.color, ThemeColor::TextSecondary);
    EXPECT_EQ(facts(rowID(tomorrow)).trailing[1].text, u"—"_s);
    EXPECT_EQ(facts(rowID(tomorrow)).sparklineColor, ThemeColor::TextTertiary);
    EXPECT_EQ(facts(rowID(broken)).description, u"Cron式が正しくありません"_s);

    // Accessibility: label and hint through the model's roles.
    const QModelIndex pausedIndex = rows()->index(rowOf(rowID(paused)));
    EXPECT_EQ(pausedIndex.data(Qt::AccessibleTextRole).toString(), u"paused, 一時停止中, スケジュール 0 9 * * *"_s);
    EXPECT_EQ(pausedIndex.data(Qt::AccessibleDescriptionRole).toString(), u"クリックして詳細を開く"_s);
    EXPECT_EQ(rows()->index(rowOf(rowID(soon))).data(Qt::AccessibleTextRole).toString(),
              u"soon, 有効, スケジュール 30 12 * * *, 次回 30分後"_s);

    // The clock moves the countdowns and ages, not the wall clock.
    v.onClockTick(clock.now().addSecs(600));
    v.flush();
    // The window now stands at 12:10: 12:30 is 20 minutes away, and the run that ended at 11:00:06
    // is 1 hour 9 minutes old, cut to whole hours.
    EXPECT_EQ(facts(rowID(soon)).countdown, u"20分後"_s);
    EXPECT_EQ(facts(rowID(soon)).trailing[0].text, u"✓ 1時間前"_s);
}

TEST_F(JobListTest, RunningJob_SpinnerRunsOnlyWhileOnScreenAndRunEntriesAreDisabled)
{
    // The gate keeps the command running until the test releases it, so the running state can be
    // examined without a race. The job is paused, so that it belongs to two sections once it runs.
    const CronJob job = saveJob(u"long"_s, u"0 3 * * *"_s, false, gatedCommand(u"long"_s));
    // Thirty more rows make the list much taller than the 400 pixel window, so the running row can
    // be scrolled away. Padding the numbers keeps text order and number order the same.
    for (int i = 0; i < 30; ++i) {
        saveJob(u"filler "_s + QString::number(i).rightJustified(2, u'0'));
    }
    waitForJobs(31);
    MainWindowView& v = showView(SidebarItem::AllJobs, QSize(1000, 400));
    EXPECT_FALSE(list()->spinnerRunning());

    (void)store->runJobManually(job);
    // The run does not have to be under way when the call returns, so the test waits for the store
    // to report it.
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(job.id); }));
    v.flush();
    // A paused running job stands in the running and the paused sections; it runs at the top.
    const JobListRowFacts f = facts(rowID(job));
    EXPECT_TRUE(f.running);
    EXPECT_EQ(f.accessibleLabel, u"long, 実行中, スケジュール 0 3 * * *"_s);
    EXPECT_TRUE(list()->spinnerRunning());
    // The caller owns the menu and deletes it below.
    QMenu* menu = list()->contextMenuAt(rowRect(rowID(job)).center());
    ASSERT_NE(menu, nullptr);
    QAction* run = menuAction(menu, u"実行中…"_s);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->isEnabled());
    delete menu;
    const QPoint runButton = quickActionCentre(rowID(job), JobListQuickAction::Id::Run);
    EXPECT_EQ(list()->rowDelegate()->helpAt(rows()->index(rowOf(rowID(job))), rowRect(rowID(job)), runButton),
              u"実行中…"_s);

    // Out of sight, the spinner's timer stops; the paused section still lists the job further down.
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    bool visibleRunningRow = false;
    // rowOf() would find just the top row, so all rows are searched. Whether the job's second row
    // is in view at the bottom depends on the layout; the spinner has to agree with whatever is
    // found.
    for (int row = 0; row < rows()->rowCount(); ++row) {
        const JobListItem* item = rows()->itemAt(row);
        if (item && item->id() == rowID(job) && list()->viewport()->rect().intersects(list()->visualRect(rows()->index(row)))) {
            visibleRunningRow = true;
        }
    }
    EXPECT_EQ(list()->spinnerRunning(), visibleRunningRow);

    // Opens the gate, so the command can end; the spinner then has to stop wherever the list is
    // scrolled to.
    release(gates.constFirst());
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(job.id); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list()->spinnerRunning());
}

TEST_F(JobListTest, QuickActions_RunOnceAndEditWithoutOpeningTheDetail)
{
    const CronJob job = saveJob(u"backup"_s, u"0 3 * * *"_s, true, u"exit 0"_s);
    waitForJobs(1);
    MainWindowView& v = showView();

    const QPoint run = quickActionCentre(rowID(job), JobListQuickAction::Id::Run);
    EXPECT_EQ(list()->rowDelegate()->helpAt(rows()->index(rowOf(rowID(job))), rowRect(rowID(job)), run),
              u"今すぐ実行"_s);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, run);
    // A click on a hover button must not count as a click on the row, which would set both of
    // these.
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    // The log comes first: just after the click the job may not be running yet, and waiting for it
    // to stop would then succeed at once.
    ASSERT_TRUE(waitUntil([&] { return database->fetchLogSummaries(job.id, 10).size() == 1; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(job.id); }, 30000));
    EXPECT_EQ(database->fetchLogSummaries(job.id, 10).constFirst().trigger, ExecutionLog::ExecutionTrigger::Manual);

    const QPoint edit = quickActionCentre(rowID(job), JobListQuickAction::Id::Edit);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, edit);
    ASSERT_TRUE(v.editingJob());
    EXPECT_EQ(v.editingJob()->id, job.id);
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    // Still one log, so the click on edit did not start a second run.
    EXPECT_EQ(database->fetchLogSummaries(job.id, 10).size(), 1);
}

TEST_F(JobListTest, RowClick_OpensTheDetailAndSelectionDrawsTheOutline)
{
    const CronJob job = saveJob(u"report"_s);
    waitForJobs(1);
    MainWindowView& v = showView();
    const QRect rect = rowRect(rowID(job));
    // The margin beside the card belongs to the row too.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 5, rect.center().y()));
    // The row is hit 5 pixels from its left edge, and one click sets both the detail target and
    // the selection.
    EXPECT_EQ(v.detailTarget(), rowID(job));
    EXPECT_EQ(v.selectedItemID(), rowID(job));
    EXPECT_TRUE(facts(rowID(job)).selected);
}

TEST_F(JobListTest, Hover_FollowsThePointerAndLeavingClearsIt)
{
    const CronJob a = saveJob(u"a"_s);
    const CronJob b = saveJob(u"b"_s);
    waitForJobs(2);
    MainWindowView& v = showView();
    QSignalSpy changes(&v, &MainWindowView::hoveredJobIDChanged);
    QTest::mouseMove(list()->viewport(), rowRect(rowID(a)).center());
    QTest::mouseMove(list()->viewport(), rowRect(rowID(a)).center() + QPoint(3, 1));
    EXPECT_EQ(v.hoveredJobID(), rowID(a));
    // The second move goes 3 pixels right and 1 down, still inside row a, so hover is reported
    // once and not for each mouse event.
    EXPECT_EQ(changes.size(), 1);
    QTest::mouseMove(list()->viewport(), rowRect(rowID(b)).center());
    EXPECT_EQ(v.hoveredJobID(), rowID(b));
    EXPECT_TRUE(facts(rowID(b)).hovered);
    EXPECT_FALSE(facts(rowID(a)).hovered);
    // The event is sent by hand, as nothing in the test takes the pointer out of the viewport.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list()->viewport(), &leave);
    EXPECT_EQ(v.hoveredJobID(), std::nullopt);
}

TEST_F(JobListTest, ContextMenu_PausesResumesAndDeletesWithUndo)
{
    const CronJob job = saveJob(u"sync"_s, u"*/5 * * * *"_s);
    waitForJobs(1);
    MainWindowView& v = showView();

    std::unique_ptr<QMenu> menu(list()->contextMenuAt(rowRect(rowID(job)).center()));
    ASSERT_TRUE(menu);
    // The whole list is compared, so an added, missing or moved entry fails here.
    EXPECT_EQ(menuTexts(menu.get()),
              (QStringList{u"詳細を表示"_s, u"編集…"_s, u"今すぐ実行"_s, u"—"_s, u"一時停止"_s, u"—"_s, u"削除"_s}));
    EXPECT_EQ(menuAction(menu.get(), u"編集…"_s)->shortcut(), QKeySequence(u"Ctrl+E"_s));
    menuAction(menu.get(), u"一時停止"_s)->trigger();
    // The store takes up the change after the trigger, so the test waits for it. The empty check
    // guards constFirst() while the list is being replaced.
    ASSERT_TRUE(waitUntil([&] { return !store->jobs().isEmpty() && !store->jobs().constFirst().isActive; }));
    settle();
    EXPECT_EQ(facts(rowID(job)).countdown, u"一時停止"_s);

    // Each step opens a new menu, because the entries suit the job's state at opening: pause has
    // now become resume.
    menu.reset(list()->contextMenuAt(rowRect(rowID(job)).center()));
    menuAction(menu.get(), u"再開"_s)->trigger();
    ASSERT_TRUE(waitUntil([&] { return store->jobs().constFirst().isActive; }));
    settle();

    menu.reset(list()->contextMenuAt(rowRect(rowID(job)).center()));
    menuAction(menu.get(), u"詳細を表示"_s)->trigger();
    EXPECT_EQ(v.detailTarget(), rowID(job));
    // Cleared, so that the detail target left by this entry does not reach into the next steps.
    v.setDetailTarget(std::nullopt);

    menu.reset(list()->contextMenuAt(rowRect(rowID(job)).center()));
    menuAction(menu.get(), u"削除"_s)->trigger();
    ASSERT_TRUE(waitUntil([&] { return store->jobs().isEmpty(); }));
    // Undo is available just while its toast is the current one, so this is checked before it is
    // used.
    ASSERT_TRUE(toasts.currentHasUndo());
    toasts.undoCurrent();
    ASSERT_TRUE(waitUntil([&] { return store->jobs().size() == 1; }));
    EXPECT_EQ(store->jobs().constFirst().name, u"sync"_s);

    // The menu holds its record: the list rebuilt under it changes nothing it does.
    settle();
    // The row id comes from the store's record, not from `job`, so the test does not rely on the
    // restored job having kept its id.
    menu.reset(list()->contextMenuAt(rowRect(JobListItem::jobRowID(store->jobs().constFirst().id)).center()));
    settle();
    menuAction(menu.get(), u"編集…"_s)->trigger();
    ASSERT_TRUE(v.editingJob());
    EXPECT_EQ(v.editingJob()->name, u"sync"_s);
}

/** How close the colour nearest to `color` inside `area` of `image` comes: a text drawn in it gives ~0. */
int nearest(const QImage& image, const QRect& area, const QColor& color)
{
    // 765 is the largest distance two colours can have when red, green and blue differences are
    // added, and it is also the answer for an empty area. For example, (250, 10, 10) against (240,
    // 20, 10) gives 10 + 10 + 0 = 20.
    int best = 3 * 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
                                      + std::abs(c.blue() - color.blue()));
        }
    }
    return best;
}

TEST_F(JobListTest, ContextMenu_DeleteIsDrawnInTheDangerColourInBothAppearances)
{
    const CronJob job = saveJob(u"sync"_s, u"*/5 * * * *"_s);
    waitForJobs(1);
    showView();
    // The palette belongs to the whole application; the guard puts the old one back even when an
    // ASSERT leaves the test early, so later tests are not affected.
    const auto restore = qScopeGuard([saved = QApplication::palette()] { QApplication::setPalette(saved); });
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        // Palette and window appearance are both switched before the menu is built, so it takes
        // its colours from the mode under test.
        QApplication::setPalette(ApplicationPalette::build(mode));
        VelmoraTheme::forceAppearance(view.get(), mode);
        std::unique_ptr<QMenu> menu(list()->contextMenuAt(rowRect(rowID(job)).center()));
        ASSERT_TRUE(menu);
        // The menu is never popped up, so it is polished and sized by hand; otherwise the entries
        // might have no proper geometry to look at.
        menu->ensurePolished();
        menu->resize(menu->sizeHint());
        const QImage image = menu->grab().toImage();
        const QColor danger = VelmoraTheme::color(ThemeColor::Danger, mode);
        const QRect remove = menu->actionGeometry(menuAction(menu.get(), u"削除"_s));
        const QRect detail = menu->actionGeometry(menuAction(menu.get(), u"詳細を表示"_s));
        // Smoothed text rarely hits the exact colour, hence a limit above zero. The gap between 40
        // and 80 keeps a red entry clearly apart from an ordinary one.
        EXPECT_LT(nearest(image, remove, danger), 40);
        EXPECT_GT(nearest(image, detail, danger), 80);
    }
}

// --- Automation rows ----------------------------------------------------------------------------------------

TEST_F(JobListTest, RoutineMenu_OffersAndOpensOnlyAnHttpsRunPage)
{
    showView();
    JobListItem::Routine routine;
    routine.id = u"r1"_s;
    routine.name = u"nightly"_s;
    routine.enabled = true;
    // The item is built by hand and is not in the model, so its menu is requested from the context
    // and not by position in the list.
    const JobListItem item(routine);
    const struct
    {
        const char* url;
        bool offered;
    } cases[] = {
        {"https://claude.ai/code/session_1", true},
        {"http://claude.ai/code/session_1", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case replaces the facts provider. The lambda holds its own copy of the URL and does
        // not refer to the loop variable.
        pane->context().setRoutineFacts([url = QUrl(QString::fromLatin1(c.url))](const JobListItem::Routine&) {
            JobListContext::RoutineFacts facts;
            facts.latestRunURL = url;
            return facts;
        });
        // No parent is given, so the smart pointer is the menu's sole owner.
        const std::unique_ptr<QMenu> menu(pane->context().contextMenu(item, nullptr));
        QStringList texts;
        QAction* open = nullptr;
        for (QAction* action : menu->actions()) {
            texts.append(action->text());
            if (action->text() == u"最新の実行をClaudeで開く"_s) {
                open = action;
            }
        }
        EXPECT_EQ(open != nullptr, c.offered) << texts.join(u", "_s).toStdString();
        // Copying the id does not depend on the link, so the entry is there in all four cases.
        EXPECT_TRUE(texts.contains(u"Routine IDをコピー"_s));
        if (open) {
            open->trigger();
        }
    }
    // Handed in directly, a page of any other scheme is dropped too.
    pane->context().openRoutineRun(QUrl(u"http://claude.ai/code/session_2"_s));
    // Exactly one page was opened: the one from the https case. A second entry would mean that the
    // direct call above got through.
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(u"https://claude.ai/code/session_1"_s)});
}

TEST_F(JobListTest, AutomationRows_ActThroughTheWorkspaceAndToggleThroughTheStore)
{
    const QString folder = home.filePath(u"codex/automations/tidy"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString toml = folder + u"/automation.toml"_s;
    const QString codexDatabase = home.filePath(u"codex/sqlite/codex-dev.db"_s);
    {
        // The inner block ends the file's life, which writes its contents to disk before anything
        // reads them.
        QFile definition(toml);
        ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
        definition.write("id = \"tidy\"\nname = \"tidy\"\nstatus = \"ACTIVE\"\nrrule = \"FREQ=DAILY;BYHOUR=9;BYMINUTE=0\"\n");
    }
    CodexAutomation active = automation(u"tidy"_s, toml);
    active.model = u"gpt-5"_s;
    active.cwds = {u"/home/u/site"_s};
    // This definition lives in the database, not in a file of its own, which later changes the
    // hint on its definition button. The status is in lower case here and must still count as
    // paused.
    CodexAutomation paused = automation(u"old"_s, codexDatabase, u"paused"_s);
    paused.runs.append(CodexAutomationRun{});
    paused.runs.last().date = clock.now().addDays(-30);
    setAutomations({active, paused});
    MainWindowView& v = showView(SidebarItem::Automations);
    // Repeated now that the window exists, so that the store has surely published the list before
    // rows are read.
    setAutomations({active, paused});

    const QString activeID = JobListItem::automationRowID(u"tidy"_s);
    const QString pausedID = JobListItem::automationRowID(u"old"_s);
    const JobListRowFacts on = facts(activeID);
    EXPECT_EQ(on.countdown, u"明日 09:00"_s);
    // The model is joined with the last part of the first working folder. Without either, the
    // paused one below falls back to codex and a text for no folder.
    EXPECT_EQ(on.description, u"gpt-5 - site"_s);
    EXPECT_EQ(on.dotHelp, u"Codexオートメーションは有効です"_s);
    // Both rows say zero runs; the colour tells them apart, and the paler one means that there has
    // never been a run.
    EXPECT_EQ(on.trailing.constFirst().text, u"0回実行"_s);
    EXPECT_EQ(on.trailing.constFirst().tint.color, ThemeColor::TextTertiary);
    const JobListRowFacts off = facts(pausedID);
    EXPECT_EQ(off.countdown, u"一時停止"_s);
    EXPECT_EQ(off.countdownColor, ThemeColor::TextTertiary);
    EXPECT_EQ(off.dot, (ThemeTint{ThemeColor::TextTertiary, 0.5}));
    EXPECT_EQ(off.description, u"codex - 作業フォルダなし"_s);
    // Runs older than fourteen days count nothing, but they exist.
    EXPECT_EQ(off.trailing.constFirst().text, u"0回実行"_s);
    EXPECT_EQ(off.trailing.constFirst().tint.color, ThemeColor::TextSecondary);

    // Without a Codex application its entries are left out.
    std::unique_ptr<QMenu> menu(list()->contextMenuAt(rowRect(activeID).center()));
    EXPECT_EQ(menuTexts(menu.get()), (QStringList{u"詳細を表示"_s, u"一時停止"_s, u"—"_s, u"定義を開く"_s,
                                                  u"ファイルマネージャで表示"_s}));
    // From here on the codex scheme has a handler, so menus opened later, and the hover buttons,
    // offer Codex.
    workspace.schemeHandlers = {u"codex"_s};
    menu.reset(list()->contextMenuAt(rowRect(pausedID).center()));
    EXPECT_EQ(menuTexts(menu.get()), (QStringList{u"詳細を表示"_s, u"再開"_s, u"—"_s, u"定義を開く"_s,
                                                  u"ファイルマネージャで表示"_s, u"Codexで開く"_s}));
    menuAction(menu.get(), u"ファイルマネージャで表示"_s)->trigger();
    EXPECT_EQ(workspace.revealedFiles, QStringList{codexDatabase});

    const QPoint definition = quickActionCentre(activeID, JobListQuickAction::Id::Definition);
    EXPECT_EQ(list()->rowDelegate()->helpAt(rows()->index(rowOf(activeID)), rowRect(activeID), definition),
              u"automation.tomlをエディタで開く"_s);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, definition);
    EXPECT_EQ(workspace.openedFiles, QStringList{toml});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, quickActionCentre(activeID, JobListQuickAction::Id::Folder));
    // The folder button opens the directory that holds the definition, not the automation's
    // working folder.
    EXPECT_EQ(workspace.openedFolders, QStringList{QFileInfo(toml).path()});
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, quickActionCentre(activeID, JobListQuickAction::Id::Codex));
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(u"codex://"_s)});
    const QPoint pausedDefinition = quickActionCentre(pausedID, JobListQuickAction::Id::Definition);
    EXPECT_EQ(list()->rowDelegate()->helpAt(rows()->index(rowOf(pausedID)), rowRect(pausedID), pausedDefinition),
              u"codex-dev.dbをファイルマネージャで表示"_s);
    // Checked before the detail button is used, to prove that none of the earlier button clicks
    // opened the detail.
    EXPECT_EQ(v.detailTarget(), std::nullopt);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, quickActionCentre(activeID, JobListQuickAction::Id::Detail));
    EXPECT_EQ(v.detailTarget(), activeID);
    v.setDetailTarget(std::nullopt);

    // Pause writes the status into the definition file through the store.
    menu.reset(list()->contextMenuAt(rowRect(activeID).center()));
    menuAction(menu.get(), u"一時停止"_s)->trigger();
    // There is no wait between the trigger and this read, so the status has to be on disk by the
    // time trigger() returns.
    QFile file(toml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("status = \"PAUSED\""));
    EXPECT_EQ(v.automationStore()->error(), std::nullopt);
}

// --- List area ----------------------------------------------------------------------------------------------

TEST_F(JobListTest, Sections_OnlyOnAllJobsWithCapitalisedLatinTitles)
{
    const CronJob active = saveJob(u"active"_s);
    const CronJob paused = saveJob(u"paused"_s, u"0 9 * * *"_s, false);
    waitForJobs(2);
    // The active job, the paused job and this automation fill one section each, which gives the
    // three headers expected below.
    setAutomations({automation(u"a1"_s, u"/tmp/a1.toml"_s)});
    MainWindowView& v = showView();
    setAutomations({automation(u"a1"_s, u"/tmp/a1.toml"_s)});

    QStringList headers;
    int gaps = 0;
    for (int row = 0; row < rows()->rowCount(); ++row) {
        const JobListRow* r = rows()->rowAt(row);
        if (r->kind == JobListRow::Kind::Header) {
            headers.append(rows()->index(row).data().toString());
        }
        gaps += r->kind == JobListRow::Kind::Gap ? 1 : 0;
    }
    ASSERT_EQ(headers.size(), 3);
    // Gaps stand between sections and not after the last one: three sections, two gaps.
    EXPECT_EQ(gaps, 2);
    // Just the Latin part of the title is in capitals; the number is the section's item count.
    EXPECT_EQ(headers.last(), u"CODEXオートメーション 1"_s);
    EXPECT_EQ(rows()->rowAt(rows()->rowCount() - 1)->kind, JobListRow::Kind::Item);

    // The paused destination is flat even with both kinds in it.
    setAutomations({automation(u"a1"_s, u"/tmp/a1.toml"_s, u"PAUSED"_s)});
    v.setSidebarItem(SidebarItem::Paused);
    v.flush();
    // The paused job and the now paused automation make two rows; a header or a gap would raise
    // the count. It is an ASSERT because both rows are read next.
    ASSERT_EQ(rows()->rowCount(), 2);
    EXPECT_EQ(rows()->rowAt(0)->kind, JobListRow::Kind::Item);
    EXPECT_EQ(rows()->rowAt(1)->kind, JobListRow::Kind::Item);
    (void)active;
    (void)paused;
}

TEST_F(JobListTest, Selection_ScrollsTheNewRowToTheMiddleAndClearingLeavesTheList)
{
    for (int i = 0; i < 40; ++i) {
        saveJob(u"job "_s + QString::number(i).rightJustified(2, u'0'));
    }
    waitForJobs(40);
    MainWindowView& v = showView(SidebarItem::AllJobs, QSize(1000, 500));
    // The keys go to the window, so it has to be active and hold the focus before they are sent.
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.setFocus();
    QScrollBar* bar = list()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // Three presses more than there are whole rows in view push the selection past the first
    // screenful: if ten rows fit, the key is pressed 13 times. Forty jobs leave enough rows below
    // for centring.
    const int visibleRows = list()->viewport()->height() / list()->rowDelegate()->itemHeight();
    for (int i = 0; i < visibleRows + 3; ++i) {
        QTest::keyClick(&v, Qt::Key_Down);
    }
    ASSERT_TRUE(v.selectedItemID());
    EXPECT_GT(bar->value(), 0);
    const QRect rect = rowRect(*v.selectedItemID());
    // Two pixels of leeway cover rounding when heights are halved.
    EXPECT_NEAR(rect.center().y(), list()->viewport()->height() / 2, 2);
    // Moving the selection must leave the focus where it was, as the following key is sent to the
    // window too.
    EXPECT_FALSE(list()->hasFocus());

    const int scrolled = bar->value();
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_EQ(v.selectedItemID(), std::nullopt);
    v.flush();
    EXPECT_EQ(bar->value(), scrolled);
    // A change of the list that keeps its rows keeps the position too.
    v.onClockTick(clock.now().addSecs(60));
    v.flush();
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(JobListTest, EmptyState_ComesFirstAndAddsAJob)
{
    MainWindowView& v = showView(SidebarItem::Failing);
    // No jobs exist, and both the narrow scope and the search would match nothing. The empty state
    // must win over the no-match state.
    v.setSearchText(u"zzz"_s);
    v.flush();
    EXPECT_EQ(pane->state(), JobListState::Empty);
    EXPECT_EQ(pane->currentWidget(), pane->emptyState());
    EXPECT_EQ(pane->emptyState()->findChild<QLabel*>(u"emptyStateTitle"_s)->text(),
              u"ジョブまたはオートメーションがありません"_s);
    EXPECT_EQ(pane->emptyState()->findChild<QLabel*>(u"emptyStateMessage"_s)->text(),
              u"AIプロンプトまたはシェルコマンドの実行予定を作成しましょう。"_s);
    EXPECT_EQ(pane->emptyState()->findChild<QLabel*>(u"emptyStateShortcut"_s)->text(), u"または Ctrl+N"_s);
    EXPECT_EQ(pane->emptyState()->addButton()->text(), u"新規ジョブ"_s);
    QTest::mouseClick(pane->emptyState()->addButton(), Qt::LeftButton);
    EXPECT_TRUE(v.showAddSheet());

    // The first automation is enough for the list.
    setAutomations({automation(u"a1"_s, u"/tmp/a1.toml"_s)});
    // Search and scope are reset because the automation would match neither, and the pane would go
    // to no-match, not to the list.
    v.setSearchText(QString());
    v.setSidebarItem(SidebarItem::AllJobs);
    v.flush();
    EXPECT_EQ(pane->state(), JobListState::List);
}

TEST_F(JobListTest, NoMatchState_ClearsOnlyTheSearchText)
{
    saveJob(u"backup"_s);
    waitForJobs(1);
    MainWindowView& v = showView(SidebarItem::AllJobs);
    VelmoraSecondaryButton* clear = pane->noMatchState()->clearButton();

    // Blanks are a search text like any other and are not trimmed: three spaces do not occur in
    // "backup", so nothing matches.
    v.setSearchText(u"   "_s);
    v.flush();
    EXPECT_EQ(pane->state(), JobListState::NoMatch);
    // Asks whether the button is hidden within its own page, whatever the state of the widgets
    // above that page.
    EXPECT_TRUE(clear->isVisibleTo(pane->noMatchState()));
    EXPECT_EQ(pane->noMatchState()->findChild<QLabel*>(u"noMatchTitle"_s)->text(), u"一致する項目がありません"_s);
    EXPECT_EQ(pane->noMatchState()->findChild<QLabel*>(u"noMatchMessage"_s)->text(),
              u"絞り込み条件または検索語を変更してください。"_s);
    // The scope changes before the click, so the test can tell that clearing the search leaves the
    // scope alone.
    v.setSidebarItem(SidebarItem::Failing);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(v.searchText(), QString());
    EXPECT_EQ(v.sidebarItem(), SidebarItem::Failing);
    v.flush();
    // The narrow scope still leaves nothing: no-match stays, without the button.
    EXPECT_EQ(pane->state(), JobListState::NoMatch);
    EXPECT_FALSE(clear->isVisibleTo(pane->noMatchState()));
    v.setSidebarItem(SidebarItem::AllJobs);
    v.flush();
    EXPECT_EQ(pane->state(), JobListState::List);
}

TEST_F(JobListTest, BadInput_LongNamesCommandsAndSchedulesStayInTheirRows)
{
    QString emoji;
    for (int i = 0; i < 50; ++i) {
        // Each round adds one emoji joined from several code points and one Hebrew letter, in turn
        // from the four of the word, so the writing direction changes throughout the name.
        emoji += u"👩‍💻"_s + u"שלום"_s.mid(i % 4, 1);
    }
    const CronJob long1 = saveJob(emoji, u"*/5 * * * *"_s, true, QString(8192, u'x'));
    // Right-to-left text, a line break in the name and a schedule of 300 asterisks meet in a
    // single row.
    const CronJob long2 = saveJob(u"مرحبا بالعالم "_s.repeated(8) + u"\nsecond line"_s, QString(300, u'*'));
    waitForJobs(2);
    CodexAutomation noNext = automation(u"nonext"_s, u"/tmp/x.toml"_s);
    // The rule names no day or time, so no next run is worked out and the countdown shows a dash.
    noNext.rrule = u"FREQ=MONTHLY"_s;
    noNext.name = u"🚀"_s.repeated(100);
    setAutomations({noNext});
    MainWindowView& v = showView(SidebarItem::AllJobs, QSize(640, 480));
    setAutomations({noNext});
    EXPECT_EQ(facts(JobListItem::automationRowID(u"nonext"_s)).countdown, u"—"_s);

    for (const QString& id : {rowID(long1), rowID(long2), JobListItem::automationRowID(u"nonext"_s)}) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(list()->scrollToItem(id));
        // Hover brings in the buttons, which take room from the texts, so the margins are checked
        // in both states.
        for (const bool hovered : {false, true}) {
            v.setHoveredJobID(hovered ? std::optional<QString>(id) : std::nullopt);
            // Only what the rows paint, on a transparent ground: the side margins must stay empty.
            QImage shot(list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::transparent);
            // Drawing just the children leaves out the window background, which would otherwise
            // fill the margins and count as painted.
            list()->viewport()->render(&shot, {}, {}, QWidget::DrawChildren);
            const QRect rect = rowRect(id).intersected(shot.rect());
            // Demands more than 40 pixels of the row in the picture; with the row out of view, the
            // margin check would pass without looking at anything.
            ASSERT_GT(rect.height(), 40);
            int painted = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                // Three columns on each side are sampled. In a shot 600 pixels wide they are 2, 10
                // and 17 on the left and 582, 590 and 598 on the right.
                for (const int x : {2, 10, 17, shot.width() - 18, shot.width() - 10, shot.width() - 2}) {
                    painted += shot.pixelColor(x, y).alpha() > 0 ? 1 : 0;
                }
            }
            EXPECT_EQ(painted, 0);
        }
    }
    // Pictures go to the directory named by the environment variable, or to the system's temporary
    // one if it is not set.
    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/ui-renders"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    // The picture is for people to look at; the test just checks that it could be written.
    EXPECT_TRUE(view->grab().save(dir + u"/joblist-bad-input.png"_s));
}

TEST_F(JobListTest, Renders_LightAndDarkWithHoverAndSelection)
{
    const CronJob backup = saveJob(u"バックアップ"_s, u"0 3 * * *"_s);
    const CronJob report = saveJob(u"レポート生成"_s, u"0 9 * * 1-5"_s);
    const CronJob paused = saveJob(u"同期"_s, u"*/5 * * * *"_s, false);
    // This job gets neither hover nor selection, so its card shows the plain background that is
    // compared at the end.
    const CronJob nightly =
        saveJob(u"nightly build with a very long name to check truncation of the row title"_s, u"0 2 * * *"_s);
    saveRun(backup.id, 3 * 3600, 0, 4);
    saveRun(backup.id, 2 * 3600, 0, 9);
    saveRun(backup.id, 3600, 0, 6);
    saveRun(report.id, 600, 1);
    waitForJobs(4);
    CodexAutomation tidy = automation(u"tidy"_s, u"/tmp/tidy/automation.toml"_s);
    tidy.cwds = {u"/home/u/site"_s};
    setAutomations({tidy});
    MainWindowView& v = showView(SidebarItem::AllJobs, QSize(1024, 620));
    setAutomations({tidy});
    v.setSelectedItemID(rowID(report));
    v.setHoveredJobID(rowID(backup));
    v.flush();
    (void)paused;

    const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/ui-renders"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    QList<QColor> cardColours;
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        VelmoraTheme::forceAppearance(view.get(), mode);
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(shot.save(dir + u"/joblist-"_s + (mode == AppearanceMode::Dark ? u"dark"_s : u"light"_s) + u".png"_s));
        // A plain card (neither hovered nor selected) that stays in view under the top bar and the strip.
        const QRect card = rowRect(rowID(nightly)).translated(list()->viewport()->mapTo(view.get(), QPoint()));
        EXPECT_TRUE(view->rect().contains(card));
        // Samples a point 30 pixels in from the row's left edge, past the empty side margin, and 4
        // above its bottom.
        cardColours.append(shot.pixelColor(card.left() + 30, card.bottom() - 4));
    }
    // The order follows the loop above: index 0 is light, index 1 dark. Comparing lightness leaves
    // the exact theme colours free to change.
    EXPECT_GT(cardColours[0].lightness(), cardColours[1].lightness());
}

} // namespace
} // namespace velmora::test

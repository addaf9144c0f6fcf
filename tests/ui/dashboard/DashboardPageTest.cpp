/*
 * Drives a real dashboard page with sample data and checks what its cards show, where they sit and
 * what a click or key press calls. The fixture builds the page on a fake clock, a notification hub
 * and a recording workspace, so a test controls the time and can see outside effects. Inputs reach
 * the page in two ways: setInputs applies them before it returns, while updateInputs leaves the
 * work to a worker, whose answer shows only after waitForUpdate and a turn of the event loop.
 * Positions are read after pending layout work has been delivered, since they would be stale
 * before that.
 */
#include "ui/dashboard/AttentionCardView.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/dashboard/CodexAutomationCardView.h"
#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardPage.h"
#include "ui/dashboard/DurationAnomalyCardView.h"
#include "ui/dashboard/FirstRunCardView.h"
#include "ui/dashboard/HeroCardView.h"
#include "ui/dashboard/HeroTileView.h"
#include "ui/dashboard/ScheduleMatrixFooter.h"
#include "ui/dashboard/ScheduleMatrixGrid.h"
#include "ui/dashboard/ScheduleOverviewPanel.h"
#include "ui/dashboard/TopJobsCardView.h"

#include "services/shell/AppNotifications.h"
#include "support/FakeClock.h"
#include "support/LocalDateTime.h"
#include "support/RecordingWorkspace.h"
#include "ui/kit/VelmoraTextButton.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/NextUpChip.h"
#include "ui/mainwindow/NextUpRibbon.h"
#include "ui/mainwindow/Sidebar.h"

#include "DashboardSampleData.h"
#include "../kit/FocusRingProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

// Runs in Asia/Tokyo.
namespace velmora {
namespace {

using namespace Qt::StringLiterals;

// The one moment that the sample data, the clock and the expected relative times are built around;
// tests that need a later time add seconds to it.
const QDateTime kNow = test::localDateTime(2026, 12, 15, 10, 5, 30);

class DashboardPageTest : public ::testing::Test
{
protected:
    DashboardPageTest()
        : clock(kNow, QTimeZone::systemTimeZone())
        , page(clock, notifications, workspace)
    {
    }

    // Applies the inputs directly, so the page is already filled when it first appears. Events are
    // processed once to deliver the show and resize, then the content's layout is activated by
    // hand and events run again, so that positions read through at() are settled.
    void show(int width, const DashboardInputs& inputs)
    {
        page.setInputs(inputs);
        page.resize(width, 900);
        page.show();
        QApplication::processEvents();
        page.widget()->layout()->activate();
        QApplication::processEvents();
    }

    // Works on its own copy and gives it callbacks that write the opened ids into the fixture's
    // lists. They capture the fixture, so the returned inputs must not be used after the test
    // ends.
    DashboardInputs withOpenJob(DashboardInputs inputs)
    {
        inputs.onOpenJob = [this](const CronJob& job) { opened.append(job.id); };
        inputs.onOpenScheduledItem = [this](const QString& id) { openedItems.append(id); };
        return inputs;
    }

    /** The top-left corner of `widget` in the page's content. */
    QPoint at(const QWidget* widget) const { return widget->mapTo(page.widget(), QPoint()); }

    // The clock, notifications and workspace are declared before the page because it is
    // constructed with them; this order also destroys the page before them.
    test::FakeClock clock;
    AppNotifications notifications;
    test::RecordingWorkspace workspace;
    DashboardPage page;
    QStringList opened;
    QStringList openedItems;
};

TEST_F(DashboardPageTest, NoJobs_FirstRunCardPostsAddJob)
{
    // Only the time is set: without a job there is no mosaic, and the first-run card offers to
    // create one.
    DashboardInputs inputs;
    inputs.now = kNow;
    show(900, inputs);
    EXPECT_EQ(page.mosaic(), nullptr);
    FirstRunCardView* card = page.firstRunCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->heading(), u"最初のジョブを作成しましょう"_s);
    EXPECT_TRUE(card->button()->isPrimary());
    EXPECT_EQ(card->button()->text(), u"新規ジョブ"_s);

    QSignalSpy posted(&notifications, &AppNotifications::posted);
    QTest::mouseClick(card->button(), Qt::LeftButton);
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), u"velmoraAddJob"_s);

    // The automation card does not depend on jobs: it is there with zero counts, below the
    // first-run card.
    auto* codex = page.findChild<CodexAutomationCardView*>(u"codexAutomationCard"_s);
    ASSERT_NE(codex, nullptr);
    EXPECT_EQ(codex->header()->pillText(), u"有効 0件 · 0回実行 · 14日間"_s);
    EXPECT_GT(at(codex).y(), at(card).y());
}

TEST_F(DashboardPageTest, NextUpStrip_SitsUnderTheHeroAndOpensJobsAndAutomationsThroughTheirCallbacks)
{
    DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    const QString soonest = inputs.jobs.first().id;
    const QDateTime due = inputs.nextExecutionByJob.value(soonest);
    // Reducing the map to one job makes the contents of the strip predictable: the first chip must
    // be that job, and a second chip can only come from an automation.
    inputs.nextExecutionByJob = {{soonest, due}};
    show(1100, withOpenJob(inputs));

    NextUpRibbon* ribbon = page.nextUpRibbon();
    ASSERT_TRUE(ribbon->isVisible());
    EXPECT_GT(at(ribbon).y(), at(page.heroCard()).y());
    EXPECT_LT(at(ribbon).y(), at(page.mosaic()).y());
    const QList<NextUpChip*> chips = ribbon->chips();
    ASSERT_GE(chips.size(), 2);
    EXPECT_EQ(chips[0]->entry().id, u"job:"_s + soonest);
    // Which automation comes first is left open, so the chip is found by its id prefix and its own
    // id is what the callback is later compared with.
    const auto automationChip = std::find_if(chips.begin(), chips.end(), [](const NextUpChip* chip) {
        return chip->entry().id.startsWith(u"automation:"_s);
    });
    ASSERT_NE(automationChip, chips.end());

    QTest::mouseClick(chips[0], Qt::LeftButton);
    // The two callbacks get different ids: a job is reported without its "job:" prefix, while an
    // automation keeps the full id of its entry.
    EXPECT_EQ(opened, QStringList{soonest});
    QTest::mouseClick(*automationChip, Qt::LeftButton);
    EXPECT_EQ(openedItems, QStringList{(*automationChip)->entry().id});

    // Nothing due: the strip takes no room.
    inputs.nextExecutionByJob.clear();
    // Both sources have to be emptied, as either one alone would keep the strip visible.
    inputs.codexAutomations.clear();
    page.setInputs(inputs);
    EXPECT_FALSE(ribbon->isVisible());
}

TEST_F(DashboardPageTest, JobsWithoutRuns_FirstRunButtonOpensTheFirstJob)
{
    DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    // With jobs but no runs the same card changes its role: the heading says that there is no
    // history, and a plain button named after the first job leads to it.
    inputs.logsByJob.clear();
    show(900, withOpenJob(inputs));
    FirstRunCardView* card = page.firstRunCard();
    EXPECT_EQ(card->heading(), u"実行履歴はまだありません"_s);
    EXPECT_FALSE(card->button()->isPrimary());
    EXPECT_EQ(card->button()->text(), u"DBバックアップを確認"_s);
    QTest::mouseClick(card->button(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{u"job-00"_s});

    inputs.onOpenJob = nullptr; // an absent action makes the button inert
    page.setInputs(inputs);
    // The click must be harmless with an empty callback, so the count stays at the one opening
    // from before.
    QTest::mouseClick(card->button(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(DashboardPageTest, Mosaic_ArrangementFollowsThePageWidth)
{
    show(1400, test::sampleDashboardInputs(kNow));
    ASSERT_NE(page.mosaic(), nullptr);
    EXPECT_FALSE(page.firstRunCard()->isVisible());
    // These pointers are fetched once and used after both resizes, so the test also relies on the
    // page moving its existing cards rather than building new ones for another width.
    auto* panel = page.schedulePanel();
    auto* durations = page.findChild<DurationAnomalyCardView*>(u"durationAnomalyCard"_s);
    auto* top = page.findChild<TopJobsCardView*>(u"topJobsCard"_s);
    auto* attention = page.findChild<AttentionCardView*>(u"attentionCard"_s);
    auto* codex = page.findChild<CodexAutomationCardView*>(u"codexAutomationCard"_s);
    ASSERT_TRUE(durations && top && attention && codex);

    // Wide (content 1360): panel over duration | top jobs, attention in the right column.
    EXPECT_TRUE(page.heroCard()->isWide());
    EXPECT_LT(at(page.heroCard()).y(), at(panel).y());
    EXPECT_EQ(at(attention).y(), at(panel).y());
    EXPECT_GT(at(attention).x(), at(panel).x() + panel->width());
    EXPECT_EQ(at(durations).y(), at(top).y());
    // The bottom pixel row of the attention card is y + height − 1, so the strict comparison lets
    // the next card start directly below it but never overlap it.
    EXPECT_GT(at(codex).y(), at(attention).y() + attention->height() - 1);

    // 900 wide (content 860): one column, the two small cards still side by side.
    page.resize(900, 900);
    QApplication::processEvents();
    EXPECT_FALSE(page.heroCard()->isWide());
    EXPECT_EQ(page.heroCard()->tileViews().size(), 4);
    EXPECT_EQ(at(attention).x(), at(panel).x());
    EXPECT_GT(at(attention).y(), at(durations).y());
    EXPECT_EQ(at(durations).y(), at(top).y());

    // 620 wide (content 580): everything stacked in the designed order.
    page.resize(620, 900);
    QApplication::processEvents();
    EXPECT_LT(at(panel).y(), at(durations).y());
    EXPECT_LT(at(durations).y(), at(top).y());
    EXPECT_LT(at(top).y(), at(attention).y());
    EXPECT_LT(at(attention).y(), at(codex).y());
}

TEST_F(DashboardPageTest, Hero_FiguresStayWholeAtEveryWindowWidthAndTheRowIsTakenOnlyWhenTheyFit)
{
    // The widest figures: a run on a later date under a job name longer than any tile, four-digit counts.
    DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    // This reference points into the job list and is last used before the append further down,
    // which may move the list's elements. Keep that order when changing the setup.
    CronJob& named = inputs.jobs[3];
    named.name = u"本番データベースの夜間フルバックアップと整合性チェック"_s;
    inputs.nextExecutionByJob = {{named.id, test::localDateTime(2026, 12, 31, 23, 59, 0)}};
    CronJob batch;
    batch.id = u"job-batch"_s;
    batch.name = u"画像一括変換"_s;
    batch.schedule = u"* * * * *"_s;
    inputs.jobs.append(batch);
    QList<RunSummary>& batchRuns = inputs.logsByJob[batch.id];
    // The starts run from 86000 seconds before now in steps of 70, so the last is 86000 − 70 ×
    // 1199 = 2070 seconds before it. All 1200 therefore fall within the last 24 hours, and exit
    // code 1 makes each a failure, which pushes both counts to four digits.
    for (int i = 0; i < 1200; ++i) {
        RunSummary run;
        run.id = u"batch-%1"_s.arg(i);
        run.jobId = batch.id;
        run.startedAt = kNow.addSecs(-86000 + 70 * i);
        run.finishedAt = run.startedAt.addSecs(5);
        run.exitCode = 1;
        run.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
        batchRuns.append(run);
    }

    // The page beside the sidebar, from the narrowest main window to one 2560 pixels wide.
    const int besideSidebar = Sidebar::columnWidth + 1;
    // The smallest window content less the sidebar's share gives the smallest page the user can
    // get, where cut figures are most likely.
    const int narrowestPage = MainWindow::minimumContentSize.width() - besideSidebar;
    show(narrowestPage, inputs);
    HeroCardView* hero = page.heroCard();
    const QList<HeroTileView*> shown = hero->tileViews();
    ASSERT_EQ(shown.size(), 4);
    // These three assertions guard the setup: if the sample data stopped producing figures this
    // long, the width checks below would pass without testing the hard case.
    ASSERT_EQ(shown.at(0)->tile().value.size(), 4);
    ASSERT_EQ(shown.at(1)->tile().value.size(), 4);
    ASSERT_EQ(shown.at(2)->tile().value, u"12/31 23:59"_s);

    struct Widths
    {
        // Starts at the largest int so that the first tile measured replaces it; the other value
        // starts at zero for the same reason.
        int narrowestTile = INT_MAX;
        int widestFigure = 0;
    };
    // Asks the card for its tiles on each call, as the sweep switches between row and grid. A tile
    // passes when the text it displays equals its full value and it is at least as wide as that
    // value needs. The extremes are returned for the exact check at the threshold.
    const auto checkFiguresWhole = [hero] {
        Widths widths;
        for (const HeroTileView* tile : hero->tileViews()) {
            EXPECT_EQ(tile->displayedValue().toStdString(), tile->tile().value.toStdString());
            EXPECT_GE(tile->width(), tile->wholeFigureWidth()) << tile->tile().label.toStdString();
            widths.narrowestTile = std::min(widths.narrowestTile, tile->width());
            widths.widestFigure = std::max(widths.widestFigure, tile->wholeFigureWidth());
        }
        return widths;
    };
    // Laid out, not painted: what is checked is where the layouts put the tiles.
    const auto resizePage = [this](int width) {
        page.resize(width, 900);
        // Delivers just the queued layout requests, for every receiver, and leaves paint events
        // waiting. That keeps a sweep over hundreds of widths quick.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    bool sawRow = false;
    bool sawGrid = false;
    // Steps of 8 pixels can jump over the exact switching width, so that width is tested
    // separately after the loop.
    for (int width = narrowestPage; width <= 2560 - besideSidebar; width += 8) {
        resizePage(width);
        SCOPED_TRACE(::testing::Message() << "card " << hero->width() << " px");
        checkFiguresWhole();
        // The switch depends on the card's own width, not the page's, and the minimum itself
        // already counts as wide.
        EXPECT_EQ(hero->isWide(), hero->width() >= hero->wideMinimumWidth());
        (hero->isWide() ? sawRow : sawGrid) = true;
    }
    // Both arrangements must have occurred, or the sweep would have proved nothing about one of
    // them.
    EXPECT_TRUE(sawRow);
    EXPECT_TRUE(sawGrid);

    // The row is not refused where it fits: at its threshold the narrowest tile is just the widest figure,
    // so a pixel less would cut it, and there the grid takes over.
    const int pagePadding = page.width() - hero->width();
    // The threshold is a width of the card, but only the page can be resized, so the space around
    // the card is added back.
    resizePage(hero->wideMinimumWidth() + pagePadding);
    ASSERT_TRUE(hero->isWide());
    const Widths atThreshold = checkFiguresWhole();
    // Equality shows that the threshold is tight: a larger minimum would leave slack here, and a
    // smaller one would already have failed the width check.
    EXPECT_EQ(atThreshold.narrowestTile, atThreshold.widestFigure);
    resizePage(hero->wideMinimumWidth() + pagePadding - 1);
    EXPECT_FALSE(hero->isWide());
    checkFiguresWhole();
}

TEST_F(DashboardPageTest, Cards_ShowTheFiguresAndRowsOpenTheirJob)
{
    show(1400, withOpenJob(test::sampleDashboardInputs(kNow)));
    const auto tiles = page.heroCard()->tileViews();
    ASSERT_EQ(tiles.size(), 4);
    // The accessible name joins the label, the figure and the detail, so a screen reader gets all
    // three: 11 enabled jobs out of 12.
    EXPECT_EQ(tiles.at(3)->accessibleName(), u"有効なジョブ, 11, 全12件"_s);

    auto* attention = page.findChild<AttentionCardView*>(u"attentionCard"_s);
    const auto rows = attention->findChildren<QAbstractButton*>(u"attentionRowButton"_s);
    ASSERT_FALSE(rows.isEmpty());
    // There must be one button for each entry, because the test pairs the first button with the
    // first entry when it checks which job opens.
    EXPECT_EQ(rows.size(), attention->content().entries.size());
    // The slow run of "ログ整理" and the run in progress of "メトリクス集計" are both listed.
    QStringList tooltips;
    for (const auto* row : rows) {
        tooltips.append(row->toolTip());
    }
    EXPECT_TRUE(tooltips.join(u'\n').contains(u"通常より低速 · ログ整理 · 通常の"_s));
    EXPECT_TRUE(tooltips.join(u'\n').contains(u"実行中 · メトリクス集計 · 1分前に開始"_s));
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), attention->content().entries.first().job.id);

    auto* top = page.findChild<TopJobsCardView*>(u"topJobsCard"_s);
    const auto topRows = top->findChildren<QAbstractButton*>(u"topJobRowButton"_s);
    // The sample holds twelve jobs, so eight rows show that the card lists only the leading ones.
    // The assertion also guards the use of the first row below.
    ASSERT_EQ(topRows.size(), 8);
    EXPECT_TRUE(topRows.first()->toolTip().startsWith(u"メトリクス集計 · 実行回数順"_s));
    QTest::mouseClick(topRows.first(), Qt::LeftButton);
    EXPECT_EQ(opened.last(), u"job-10"_s);

    // The entry points behind the chips are called directly here. An unknown job id is ignored,
    // which leaves job-03 as the last one opened, and the automation id goes to the other callback
    // unchanged.
    page.openNextUpEntry(u"job:job-03"_s);
    page.openNextUpEntry(u"job:missing"_s);
    page.openNextUpEntry(u"automation:daily-review"_s);
    EXPECT_EQ(opened.last(), u"job-03"_s);
    EXPECT_EQ(openedItems, QStringList{u"automation:daily-review"_s});
}

TEST_F(DashboardPageTest, Attention_ACardOfTheSameShapeUpdatesItsRowsInPlaceAndTheyOpenTheirNewJobs)
{
    const DashboardInputs inputs = withOpenJob(test::sampleDashboardInputs(kNow));
    show(1400, inputs);
    auto* attention = page.findChild<AttentionCardView*>(u"attentionCard"_s);
    // Attention rows come first and recent failures after them. The loop below relies on this
    // order when it uses an entry's index as the index of its button.
    const auto rowsOf = [attention] {
        return attention->findChildren<QAbstractButton*>(u"attentionRowButton"_s)
            + attention->findChildren<QAbstractButton*>(u"recentFailureRowButton"_s);
    };
    // Reads the accessible names of the labels, so the texts can be compared with the card's data
    // without painting anything.
    const auto texts = [attention] {
        QStringList all;
        for (const DashboardLabel* label : attention->findChildren<DashboardLabel*>()) {
            all.append(label->accessibleName());
        }
        return all;
    };
    const QList<QAbstractButton*> rows = rowsOf();
    // A copy taken before the new inputs arrive, so the old texts are still at hand after the card
    // has changed.
    const DashboardAttention::Card before = attention->content();
    ASSERT_FALSE(before.entries.isEmpty());
    ASSERT_FALSE(before.recentRows.isEmpty());

    // An hour later the relative times have moved, and the card has as many rows.
    DashboardInputs later = inputs;
    later.now = kNow.addSecs(3600);
    page.setInputs(later);
    QApplication::processEvents();
    const DashboardAttention::Card after = attention->content();
    // Guards the premise: if an hour did not change the relative times, the checks below could not
    // tell an updated row from an untouched one.
    ASSERT_NE(after.recentRows.first().relativeStart, before.recentRows.first().relativeStart);
    // Compares pointers, not contents: the very same button objects must still be there, in the
    // same order, or a row that has the focus would lose it on an update.
    EXPECT_EQ(rowsOf(), rows);
    for (qsizetype i = 0; i < after.entries.size(); ++i) {
        EXPECT_EQ(rows.at(i)->toolTip(), after.entries.at(i).tooltip());
    }
    for (const DashboardAttention::RecentRow& recent : after.recentRows) {
        EXPECT_TRUE(texts().contains(recent.relativeStart)) << recent.relativeStart.toStdString();
    }
    EXPECT_FALSE(texts().contains(before.recentRows.first().relativeStart));
    // A reused row must open the job it shows now, so the click is compared with the new entries.
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), after.entries.first().job.id);

    // Another shape is built anew, and its rows open their own jobs.
    DashboardInputs fewer = later;
    // Removing the runs of the first entry's job changes the number of rows, which is what forces
    // the card to be rebuilt.
    fewer.logsByJob.remove(after.entries.first().job.id);
    page.setInputs(fewer);
    QApplication::processEvents();
    const DashboardAttention::Card rebuilt = attention->content();
    ASSERT_FALSE(rebuilt.entries.isEmpty());
    // The buttons are looked up again, as the pointers gathered earlier belong to the rows that
    // were replaced.
    const auto rebuiltRows = attention->findChildren<QAbstractButton*>(u"attentionRowButton"_s);
    ASSERT_EQ(rebuiltRows.size(), rebuilt.entries.size());
    QTest::mouseClick(rebuiltRows.first(), Qt::LeftButton);
    EXPECT_EQ(opened.last(), rebuilt.entries.first().job.id);

    // The card built anew keeps its place in the page's reading order (stacked, so that reading goes down the
    // cards rather than down one column of them and then the next).
    page.resize(620, 900);
    QApplication::processEvents();
    page.activateWindow();
    // Keyboard focus moves only in an active window, so walking the reading order before this
    // point could give false results.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QWidget* first = test::firstInReading(page, &page);
    ASSERT_NE(first, nullptr);
    // The helper returns its findings as text, and comparing with an empty string makes a failure
    // print them.
    EXPECT_EQ(test::readingOrderFaults(page, *first, &page).toStdString(), "");
}

// Space on the card's layer starts inspection and takes the layer away. The focus stays on the card it
// covered, not handed on to the next control, and the card's edge shows it there; Tab and Shift+Tab go on
// to the controls on either side of the layer.
TEST_F(DashboardPageTest, Panel_InspectionStartedWithSpaceLeavesTheFocusShownOnTheCardItCovered)
{
    show(1400, withOpenJob(test::sampleDashboardInputs(kNow)));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ScheduleOverviewPanel* panel = page.schedulePanel();
    QAbstractButton* inspect = panel->inspectButton();
    ASSERT_NE(inspect, nullptr);
    // Sends each key to whatever has the focus at that moment, so a series of presses moves on as
    // it would for a user.
    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
    inspect->setFocus(Qt::TabFocusReason);
    // Before inspection starts, one step forward and one step back find the controls on either
    // side of the layer. Each step returns to the layer, which proves that both directions pass
    // through it.
    press(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), inspect);
    press(Qt::Key_Backtab);
    QWidget* previous = QApplication::focusWidget();
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), inspect);
    ASSERT_TRUE(next && previous && next != inspect && previous != inspect);

    press(Qt::Key_Space);
    ASSERT_TRUE(panel->isInspectionEnabled());
    // The layer disappears while it has the focus, and Qt would normally pass the focus to the
    // next control. The panel has to take it instead.
    ASSERT_EQ(QApplication::focusWidget(), panel);
    const test::ShownStop shown = test::measureShownStop(page, *panel);
    EXPECT_TRUE(shown.shows()) << shown.changedPixels << " px changed, on screen " << shown.onScreen;
    // Leaving the panel must lead to the same neighbour as leaving the layer did, so the user's
    // place in the tab order is kept.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    const QWidget* edge = panel->findChild<QWidget*>(u"scheduleFocusEdge"_s);
    EXPECT_TRUE(edge && !edge->isVisible()) << "the edge outlived the focus";
    // The focus is put back by code to test the other direction from the same starting point.
    panel->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), previous);
}

// A click on the layer starts inspection without taking the keys from the control that had them.
TEST_F(DashboardPageTest, Panel_InspectionStartedWithAClickLeavesTheFocusWhereItWas)
{
    show(1400, withOpenJob(test::sampleDashboardInputs(kNow)));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ScheduleOverviewPanel* panel = page.schedulePanel();
    ASSERT_NE(panel->inspectButton(), nullptr);
    panel->inspectButton()->setFocus(Qt::TabFocusReason);
    // Moves the focus off the layer first; only then can the click show whether the layer takes
    // it.
    QTest::keyClick(panel->inspectButton(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::mouseClick(panel->inspectButton(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(panel->isInspectionEnabled());
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(DashboardPageTest, Panel_InspectionSurvivesNewInputsAndThePointerFocusesCells)
{
    const DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    show(1400, inputs);
    ScheduleOverviewPanel* panel = page.schedulePanel();
    ScheduleMatrixGrid* grid = panel->grid();
    EXPECT_EQ(panel->header()->pillText(), u"24時間 · クリックで詳細"_s);

    // Before the click the pointer changes nothing.
    QTest::mouseMove(grid, grid->cellRect(5, RunStatusColumn::Success).center().toPoint());
    EXPECT_TRUE(panel->selection().isEmpty());

    ASSERT_NE(panel->inspectButton(), nullptr);
    EXPECT_EQ(panel->inspectButton()->accessibleName(), u"スケジュールの詳細を確認"_s);
    QTest::mouseClick(panel->inspectButton(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(panel->isInspectionEnabled());
    EXPECT_EQ(panel->header()->pillText(), u"24時間 · 詳細を表示中"_s);
    EXPECT_EQ(panel->header()->pillColor(), ThemeTint{ThemeColor::Info});

    // The inputs and the clock move on by the same ten seconds, so the page sees one consistent
    // time.
    DashboardInputs later = inputs;
    later.now = kNow.addSecs(10);
    clock.advanceSecs(10);
    page.setInputs(later);
    // The same panel object must remain, since the inspection state lives in it and would be lost
    // with a new one.
    EXPECT_EQ(page.schedulePanel(), panel);
    EXPECT_TRUE(panel->isInspectionEnabled());

    // Created after the update, so it counts only the changes made by the pointer.
    QSignalSpy changes(panel, &ScheduleOverviewPanel::selectionChanged);
    const QPoint cell = grid->cellRect(40, RunStatusColumn::Failed).center().toPoint();
    QTest::mouseMove(grid, cell);
    EXPECT_EQ(panel->selection(), (ScheduleSelection{40, RunStatusColumn::Failed}));
    QTest::mouseMove(grid, cell + QPoint(1, 1)); // within the same cell: nothing is written
    EXPECT_EQ(changes.count(), 1);
    // The cell's index is also the index of its bucket in the metrics, so the tooltip can be
    // compared with text built from the same data.
    const auto& bucket = page.evaluation()->metrics.runBuckets.at(40);
    EXPECT_EQ(grid->toolTip(), ScheduleHover::cellHelp(bucket, RunStatusColumn::Failed, QTimeZone::systemTimeZone()));
    ASSERT_TRUE(panel->footer()->footer());
    EXPECT_TRUE(panel->footer()->footer()->title.endsWith(u" · 失敗"_s));

    QTest::mouseMove(grid, QPoint(20, 20)); // the success row's label
    // A label selects its whole row, which is expressed as a status without a bucket.
    EXPECT_EQ(panel->selection(), (ScheduleSelection{std::nullopt, RunStatusColumn::Success}));
    EXPECT_EQ(grid->toolTip(), u"成功した実行"_s);

    // The pointer does not really leave in a test, so the event is made and sent by hand; it must
    // clear both the selection and the footer.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid, &leave);
    EXPECT_TRUE(panel->selection().isEmpty());
    EXPECT_FALSE(panel->footer()->footer());

    // Losing every run brings the first-run card back; the next mosaic starts uninspected.
    DashboardInputs empty = later;
    empty.logsByJob.clear();
    // The panel and grid pointers must not be used from here on, as the mosaic they belong to is
    // taken away.
    page.setInputs(empty);
    EXPECT_EQ(page.schedulePanel(), nullptr);
    page.setInputs(later);
    ASSERT_NE(page.schedulePanel(), nullptr);
    EXPECT_FALSE(page.schedulePanel()->isInspectionEnabled());
}

TEST_F(DashboardPageTest, Updates_AreComputedOnAWorkerAndOnlyTheNewestIsShown)
{
    const DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    DashboardInputs empty = inputs;
    empty.logsByJob.clear();
    show(1400, empty);
    ASSERT_EQ(page.schedulePanel(), nullptr);

    // Two changes in a row: until an answer comes the page shows what it showed; the older one is dropped.
    QSignalSpy updated(&page, &DashboardPage::updated);
    page.updateInputs(inputs);
    DashboardInputs later = inputs;
    later.now = kNow.addSecs(10);
    page.updateInputs(later);
    EXPECT_EQ(page.schedulePanel(), nullptr);
    // The page takes over the newest inputs at once, although its cards and its evaluation still
    // lag behind.
    EXPECT_EQ(page.inputs().now, later.now);
    // Waiting lets the worker finish, but its answer is shown only when the event loop of this
    // thread runs. Both steps are needed before checking the cards.
    page.waitForUpdate();
    QApplication::processEvents();
    EXPECT_EQ(updated.count(), 1);
    ASSERT_NE(page.schedulePanel(), nullptr);
    EXPECT_EQ(page.evaluation()->data.now, later.now);

    // A computed answer to a change that a direct one overtook is older news too.
    page.updateInputs(inputs);
    // The direct change is applied at once and emits no signal, and the older answer still on its
    // way is dropped, so the count stays at one.
    page.setInputs(later);
    page.waitForUpdate();
    QApplication::processEvents();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(page.evaluation()->data.now, later.now);

    // Released, the page keeps its cards as they are and holds no runs.
    const QList<QWidget*> tiles = page.heroCard()->findChildren<QWidget*>();
    // Dropping the evaluation and the runs must not touch the widgets: the same tile objects are
    // still there afterwards.
    page.releaseData();
    EXPECT_EQ(page.evaluation(), nullptr);
    EXPECT_TRUE(page.inputs().logsByJob.isEmpty());
    EXPECT_NE(page.schedulePanel(), nullptr);
    EXPECT_EQ(page.heroCard()->findChildren<QWidget*>(), tiles);
    // These inputs equal the ones shown before the release, yet they must be evaluated again
    // because the earlier result is gone.
    page.updateInputs(later);
    page.waitForUpdate();
    QApplication::processEvents();
    ASSERT_NE(page.evaluation(), nullptr);
    EXPECT_EQ(page.evaluation()->data.logsByJob, later.logsByJob);
}

TEST_F(DashboardPageTest, Updates_OnlyChangesTheFiguresReadEvaluateAndOneSupersededWhileQueuedNeverRuns)
{
    const DashboardInputs inputs = test::sampleDashboardInputs(kNow);
    show(1400, inputs);
    // The direct call in show() counts as the first evaluation, so the later totals start from
    // one.
    ASSERT_EQ(page.evaluationCount(), 1);
    const auto settle = [this] {
        page.waitForUpdate();
        QApplication::processEvents();
    };

    // What the window hands after a change of its selection, search or sort: equal lists (not always the
    // same ones), new callbacks and values no card shows. The callbacks are taken, nothing is computed.
    DashboardInputs unread = withOpenJob(inputs);
    // Building the list from iterators gives it storage of its own, so the page can't recognise it
    // by a shared buffer and has to compare the contents.
    unread.jobs = QList<CronJob>(inputs.jobs.cbegin(), inputs.jobs.cend());
    unread.claudeAgentCreditPlanName = u"Max 20x"_s;
    page.updateInputs(unread);
    settle();
    EXPECT_EQ(page.evaluationCount(), 1);
    // Calling the callback through the page's own inputs proves that the new one was stored even
    // though nothing was computed.
    page.inputs().onOpenJob(inputs.jobs.first());
    EXPECT_EQ(opened, QStringList{inputs.jobs.first().id});

    // The same inputs in another zone are other figures.
    clock.setTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    page.updateInputs(unread);
    settle();
    EXPECT_EQ(page.evaluationCount(), 2);
    EXPECT_EQ(page.evaluation()->data.timeZone, clock.timeZone());

    // Three ticks while the worker is busy: the first two are superseded before they start and never run.
    QSemaphore started;
    QSemaphore release;
    // Occupies the worker until the test lets it go. Waiting for the first semaphore makes sure
    // this task is already running before any update is queued behind it.
    page.evaluationPool().start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();
    for (int tick = 1; tick <= 3; ++tick) {
        DashboardInputs next = inputs;
        next.now = kNow.addSecs(10 * tick);
        page.updateInputs(next);
    }
    release.release();
    settle();
    // Three updates add just one evaluation, from 2 to 3, and its time is that of the last tick,
    // 10 × 3 = 30 seconds after the start.
    EXPECT_EQ(page.evaluationCount(), 3);
    EXPECT_EQ(page.evaluation()->data.now, kNow.addSecs(30));
}

TEST_F(DashboardPageTest, CodexRows_ContextMenuOffersCodexOnlyWithAHandler)
{
    show(1400, test::sampleDashboardInputs(kNow));
    auto* codex = page.findChild<CodexAutomationCardView*>(u"codexAutomationCard"_s);
    const auto rows = codex->findChildren<QWidget*>(u"codexAutomationRow"_s);
    ASSERT_EQ(rows.size(), 3);
    const CodexAutomation& automation = page.inputs().codexAutomations.first();
    EXPECT_EQ(rows.first()->toolTip(), automation.filePath);

    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (const QAction* action : menu->actions()) {
            list.append(action->text());
        }
        return list;
    };
    // The menu gets no parent, so the test has to own it.
    std::unique_ptr<QMenu> menu(codex->contextMenu(automation, nullptr));
    EXPECT_EQ(texts(menu.get()), (QStringList{u"定義を開く"_s, u"ファイルマネージャで表示"_s}));
    // Triggering the actions directly avoids opening the menu, and the workspace records the calls
    // instead of starting a program.
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(workspace.openedFiles, QStringList{automation.filePath});
    EXPECT_EQ(workspace.revealedFiles, QStringList{automation.filePath});

    workspace.schemeHandlers = {u"codex"_s};
    // A new menu is built after the handler has been registered, and only this one gets the third
    // entry.
    menu.reset(codex->contextMenu(automation, nullptr));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(2)->text(), u"Codexで開く"_s);
    menu->actions().at(2)->trigger();
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    EXPECT_EQ(workspace.openedUrls.first().toString(), u"codex://threads/thread-daily-review-8"_s);
}

} // namespace
} // namespace velmora

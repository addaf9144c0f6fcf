/*
 * Walks the Tab order of the main window and its sheets and measures whether the focus is visible
 * at the stops it meets. A test brings a window or sheet into a known state, then hands it to
 * expectEveryStopShows with a function that finds the starting widget and a minimum number of
 * stops. That helper switches the shared appearance override to light and then dark, and repeats
 * the walk for both. Keys go to whichever widget holds the focus, so tests that press keys first
 * give the focus to the root or the search field.
 */
#include "app/AppFixture.h"
#include "platform/linux/DesktopAppearance.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/settings/SettingsView.h"

#include "../ui/kit/FocusRingProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

// Every Tab stop of the assembled application's window and of the sheets it opens shows where the keyboard
// is, in both appearances: a stop that shows nothing leaves a keyboard user lost.
namespace velmora::test {
namespace {

class KeyboardStopsTest : public AppFixture
{
protected:
    void SetUp() override { VelmoraTheme::setAppearance(&appearance); }
    // The order matters. The application goes first, while the appearance it draws with still
    // exists; then the theme lets go of its pointer, because the appearance member is destroyed
    // with the fixture.
    void TearDown() override
    {
        application.reset();
        VelmoraTheme::setAppearance(nullptr);
    }

    // Sends the key to the focused widget, as a real keyboard would. Without a focus the assertion
    // records a failure and leaves this helper, but the calling test carries on.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no widget has the keyboard focus";
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    /** A job with two finished runs, so the detail sheet lists rows and offers its statistics. */
    CronJob jobWithRuns()
    {
        const CronJob job = saveJob(u"Nightly"_s, u"0 12 * * *"_s);
        // Gives one failed and one successful run: the one from 90 minutes ago exits with 1, the
        // one from 30 minutes ago with 0. Both last three seconds.
        for (int minutes : {90, 30}) {
            ExecutionLog run = ExecutionLog::create(ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Manual,
                                                    clock.now().addSecs(-60 * minutes));
            run.finishedAt = run.startedAt.addSecs(3);
            run.exitCode = minutes == 90 ? 1 : 0;
            database->saveLog(run);
        }
        return job;
    }

    /** Walks `window` from `first` in each appearance; fails naming every stop that shows nothing. */
    void expectEveryStopShows(QWidget& window, const std::function<QWidget*()>& first, int atLeast)
    {
        for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
            appearance.setOverride(mode);
            // Lets the appearance change reach the widgets before their pixels are compared.
            QApplication::processEvents();
            // The starting widget is looked up again in each round, after the events have run, so
            // a widget replaced by the appearance change is not used.
            const QList<ShownStop> stops = walkShownStops(window, *first());
            // Guards against an empty success: a walk that stops early would find few stops and
            // report none of them as hidden.
            EXPECT_GE(stops.size(), atLeast);
            const QString hidden = hiddenStops(stops);
            EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
        }
    }

    DesktopAppearance appearance;
};

TEST_F(KeyboardStopsTest, SettingsSheet_EveryPane)
{
    MainWindowView& root = startActiveWindow();
    // press needs a focused widget, so the root takes the focus before the shortcut is sent.
    root.setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Comma, Qt::ControlModifier);
    auto* sheet = activeOfType<SettingsView>();
    ASSERT_NE(sheet, nullptr);
    for (SettingsModel::Section section : {SettingsModel::Section::General, SettingsModel::Section::Notifications,
                                           SettingsModel::Section::Data, SettingsModel::Section::System}) {
        SCOPED_TRACE(SettingsModel::info(section).rawValue.toStdString());
        sheet->model().selectSection(section);
        QApplication::processEvents();
        // The rail's four sections, the close button and the pane's controls.
        expectEveryStopShows(*sheet, [&] { return sheet->findChild<QWidget*>(u"closeButton"_s); }, 6);
    }
}

TEST_F(KeyboardStopsTest, JobEditor_NewAndEdited)
{
    const CronJob job = saveJob(u"Noon"_s, u"0 12 * * *"_s);
    MainWindowView& root = startActiveWindow();
    root.setFocus(Qt::OtherFocusReason);
    {
        SCOPED_TRACE("new");
        press(Qt::Key_N, Qt::ControlModifier);
        auto* sheet = activeOfType<JobFormDialog>();
        ASSERT_NE(sheet, nullptr);
        expectEveryStopShows(*sheet, [&] { return sheet->findChild<QWidget*>(u"closeButton"_s); }, 10);
        // Closes the new-job editor without saving. The next block waits until the root has no
        // current sheet, so that the editor it then finds is the one for the existing job.
        sheet->done(QDialog::Rejected);
    }
    {
        SCOPED_TRACE("edit");
        ASSERT_TRUE(waitUntil([&] { return root.currentSheet() == nullptr; }));
        root.setEditingJob(job);
        auto* sheet = activeOfType<JobFormDialog>();
        ASSERT_NE(sheet, nullptr);
        expectEveryStopShows(*sheet, [&] { return sheet->findChild<QWidget*>(u"closeButton"_s); }, 10);
    }
}

TEST_F(KeyboardStopsTest, JobDetailSheet)
{
    const CronJob job = jobWithRuns();
    MainWindowView& root = startActiveWindow();
    root.openDetail(u"job:"_s + job.id);
    ASSERT_TRUE(waitUntil([&] { return root.currentSheet() && QApplication::activeWindow() == root.currentSheet(); }));
    QDialog& sheet = *root.currentSheet();
    const auto* scroll = sheet.findChild<QScrollArea*>(u"inspectorScroll"_s);
    // The reading order is checked twice, because the history rows arrive after the sheet has
    // opened and add stops to it. An empty string means no fault was found.
    EXPECT_EQ(readingOrderFaults(sheet, *sheet.findChild<QWidget*>(u"closeButton"_s), scroll), QString()) << "as opened";
    ASSERT_TRUE(waitUntil([&] { return sheet.findChildren<QWidget*>(u"historyRow"_s).size() == 2; }));
    // Close, run, edit, delete, copy, the schedule switch, two runs and the statistics.
    expectEveryStopShows(sheet, [&] { return sheet.findChild<QWidget*>(u"closeButton"_s); }, 9);
    EXPECT_EQ(readingOrderFaults(sheet, *sheet.findChild<QWidget*>(u"closeButton"_s), scroll), QString())
        << "after the runs loaded";
}

TEST_F(KeyboardStopsTest, MainWindow_OverviewAndJobList)
{
    jobWithRuns();
    saveJob(u"Hourly"_s, u"0 * * * *"_s);
    MainWindowView& root = startActiveWindow();
    QWidget& window = *application->mainWindow();
    for (SidebarItem item : {SidebarItem::Overview, SidebarItem::AllJobs}) {
        SCOPED_TRACE(toString(item).toStdString());
        root.setSidebarItem(item);
        // Gives the newly chosen pane time to settle before its stops are walked.
        QTest::qWait(100);
        expectEveryStopShows(window, [&] { return root.searchField(); }, 7);
    }
}

// Space on the schedule card's layer leaves the focus shown on the card, and Tab and Shift+Tab go on to the
// controls on either side of the layer, in the assembled window as on the page alone.
TEST_F(KeyboardStopsTest, MainWindow_InspectionStartedWithSpaceGoesOnFromTheCard)
{
    jobWithRuns();
    MainWindowView& root = startActiveWindow();
    root.setSidebarItem(SidebarItem::Overview);
    QTest::qWait(100);
    root.searchField()->setFocus(Qt::TabFocusReason);
    QWidget* layer = nullptr;
    QWidget* before = nullptr;
    // Tabs forward until the card's layer has the focus, keeping the stop before it. If the third
    // Tab reaches the layer, `before` is the widget the second Tab landed on. Twenty Tabs are the
    // limit, so a missing layer fails the test instead of looping forever.
    for (int i = 0; i < 20 && !layer; ++i) {
        before = QApplication::focusWidget();
        press(Qt::Key_Tab);
        if (QApplication::focusWidget()->objectName() == u"inspectScheduleButton"_s) {
            layer = QApplication::focusWidget();
        }
    }
    ASSERT_NE(layer, nullptr) << "Tab never reached the schedule card";
    // Steps one stop past the layer to learn its other neighbour, then back, so that Space is
    // pressed on the layer itself.
    press(Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), layer);

    press(Qt::Key_Space);
    QWidget* card = QApplication::focusWidget();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->objectName(), u"scheduleOverviewCard"_s);
    const ShownStop shown = measureShownStop(*application->mainWindow(), *card);
    EXPECT_TRUE(shown.shows()) << shown.changedPixels << " px, on screen " << shown.onScreen;
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // The Tab above moved the focus on to `after`, so it is put back on the card before the
    // backward direction is tried.
    card->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(KeyboardStopsTest, MainWindow_FirstRunOverviewAndEmptyList)
{
    MainWindowView& root = startActiveWindow();
    QWidget& window = *application->mainWindow();
    for (SidebarItem item : {SidebarItem::Overview, SidebarItem::AllJobs, SidebarItem::Automations}) {
        SCOPED_TRACE(toString(item).toStdString());
        root.setSidebarItem(item);
        QTest::qWait(100);
        // No job was saved here, so the expected minimum is 5 stops, against 7 in the test with
        // jobs.
        expectEveryStopShows(window, [&] { return root.searchField(); }, 5);
    }
}

} // namespace
} // namespace velmora::test

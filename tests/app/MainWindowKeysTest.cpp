/*
 * Presses the main window's shortcuts with the full application behind them and checks what they
 * set off. The keys are sent to the window itself, and their effects are read from the root view
 * and its stores: signal counts for a reload, focus for the search, and the open sheet for the
 * new-item keys. A last test gathers the key sequences of both QAction and QShortcut objects,
 * since the two kinds live side by side in the window and could claim the same key.
 */
#include "app/AppFixture.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/launchd/ServiceStore.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/ToastMessage.h"
#include "support/SignalWait.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

// The window's keys with the whole shell: the menu bar's actions and the root's own keys share one window.
namespace velmora::test {
namespace {

class MainWindowKeys : public AppFixture
{
protected:
    MainWindowView& activeView() { return startActiveWindow(); }

    QWidget* window() const { return application->mainWindow(); }
};

TEST_F(MainWindowKeys, CtrlR_RunsTheWholeReloadOnce)
{
    saveJob(u"Noon"_s, u"0 12 * * *"_s);
    MainWindowView& root = activeView();
    ASSERT_EQ(application->jobStore().jobs().size(), 1);
    // The spies are attached after the window has started and the job is loaded, so loads finished
    // during startup are not counted.
    QSignalSpy jobReads(&application->jobStore(), &JobStore::jobsChanged);
    QSignalSpy historyLoads(&root, &MainWindowView::logsRead);
    QSignalSpy automationLoads(root.automationStore(), &CodexAutomationStore::automationsChanged);
    int serviceRefreshes = 0;
    // refreshingChanged fires at the start and at the end of a refresh. Adding 1 only while
    // refreshing is true counts one full refresh as 1 + 0 = 1.
    QObject::connect(root.serviceStore(), &ServiceStore::refreshingChanged, &root,
                     [&] { serviceRefreshes += root.serviceStore()->refreshing() ? 1 : 0; });

    QTest::keyClick(window(), Qt::Key_R, Qt::ControlModifier);
    // The jobs are read within the key press itself, so this needs no wait; the history,
    // automations and services finish later and are waited for.
    EXPECT_EQ(jobReads.size(), 1);
    EXPECT_TRUE(waitForCount(historyLoads, 1));
    EXPECT_TRUE(waitForCount(automationLoads, 1));
    EXPECT_TRUE(waitUntil([&] { return serviceRefreshes >= 1 && !root.serviceStore()->refreshing(); }, 10000));
    // Leaves time for a second, unwanted reload to show up before the counts are checked again.
    QTest::qWait(200);
    EXPECT_EQ(jobReads.size(), 1);
    EXPECT_EQ(historyLoads.size(), 1);
    EXPECT_EQ(automationLoads.size(), 1);
    EXPECT_EQ(serviceRefreshes, 1);

    // The button is the same command.
    QTest::mouseClick(root.findChild<QWidget*>(u"reloadButton"_s), Qt::LeftButton);
    EXPECT_EQ(jobReads.size(), 2);
    EXPECT_TRUE(waitForCount(historyLoads, 2));
}

TEST_F(MainWindowKeys, CtrlK_FocusesTheSearchFieldFromEveryDestination)
{
    MainWindowView& root = activeView();
    for (const SidebarItem item : allSidebarItems()) {
        SCOPED_TRACE(toString(item).toStdString());
        root.setSidebarItem(item);
        // Takes the focus away from the search field, where the previous round left it; otherwise
        // Ctrl+K would have nothing to prove.
        root.setFocus();
        ASSERT_FALSE(root.searchFocused());
        QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(root.searchField()->hasFocus());
        EXPECT_TRUE(root.searchFocused());
        EXPECT_EQ(root.sidebarItem(), item);
    }
}

TEST_F(MainWindowKeys, CtrlN_OnServicesStillOpensTheJobEditor)
{
    MainWindowView& root = activeView();
    root.setSidebarItem(SidebarItem::Services);
    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(root.showAddSheet());
    EXPECT_FALSE(root.showAddService());
    ASSERT_NE(root.currentSheet(), nullptr);
    // The job editor has to be closed before the second shortcut is tried on the same window.
    root.currentSheet()->reject();

    QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(root.showAddService());
    EXPECT_EQ(root.sidebarItem(), SidebarItem::Services);
}

TEST_F(MainWindowKeys, EveryKeySequence_IsBoundOnceOverTheRealRoot)
{
    MainWindowView& root = activeView();
    // A toast with an undo arms its key.
    application->toasts().show(u"削除しました"_s, ToastMessage::Kind::Info, [] {}, u"元に戻す"_s);
    QCoreApplication::processEvents();
    for (const SidebarItem item : allSidebarItems()) {
        SCOPED_TRACE(toString(item).toStdString());
        root.setSidebarItem(item);
        QCoreApplication::processEvents();
        // Actions and shortcuts share this list, so a key claimed by one of each is caught as well
        // as a key claimed twice by the same kind. It starts empty for each destination, because
        // the bindings are gathered anew there.
        QList<QKeySequence> bound;
        for (const QAction* action : window()->findChildren<QAction*>()) {
            for (const QKeySequence& keys : action->shortcuts()) {
                EXPECT_FALSE(bound.contains(keys)) << keys.toString().toStdString();
                bound.append(keys);
            }
        }
        for (const QShortcut* shortcut : window()->findChildren<QShortcut*>()) {
            EXPECT_FALSE(bound.contains(shortcut->key())) << shortcut->key().toString().toStdString();
            bound.append(shortcut->key());
        }
        // Without this check the test would also pass if a key were not bound at all.
        for (const char* keys : {"Ctrl+R", "Ctrl+N", "Ctrl+Shift+N", "Ctrl+K", "Ctrl+Z", "Up", "Down", "Escape"}) {
            EXPECT_TRUE(bound.contains(QKeySequence(QString::fromLatin1(keys)))) << keys;
        }
    }

    // Pressing the keys the window owns reaches exactly one binding each.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> ambiguous;
    // Qt emits activatedAmbiguously in place of activated when a key matches more than one
    // shortcut, so these spies must stay empty.
    for (QShortcut* shortcut : window()->findChildren<QShortcut*>()) {
        ambiguous.emplace_back(shortcut->key().toString(),
                               std::make_unique<QSignalSpy>(shortcut, &QShortcut::activatedAmbiguously));
    }
    root.setSidebarItem(SidebarItem::AllJobs);
    root.setFocus();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Down, Qt::NoModifier}, std::pair{Qt::Key_Up, Qt::NoModifier},
                                         std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_R, Qt::ControlModifier},
                                         std::pair{Qt::Key_Z, Qt::ControlModifier}, std::pair{Qt::Key_K, Qt::ControlModifier}}) {
        QTest::keyClick(window(), key, modifiers);
    }
    // Ctrl+K is pressed last, and the focused search field shows that the key presses did reach
    // the window.
    EXPECT_TRUE(root.searchFocused());
    for (const auto& [keys, spy] : ambiguous) {
        EXPECT_TRUE(spy->isEmpty()) << keys.toStdString();
    }
}

} // namespace
} // namespace velmora::test

/*
 * Starts the application, opens the main window's sheets by keyboard, closes them in different
 * ways and checks that the window is active again with the focus on its root view. Both tests
 * begin with activeRoot() and end every round with expectKeysOnTheRoot(), which hands the focus
 * back so that the next round's shortcut starts from the same place. Keys go to whichever widget
 * has the focus, so a step that leaves the focus somewhere else shows up in the steps after it.
 * The rounds of a test share one window, and their order matters.
 */
#include "app/AppFixture.h"
#include "services/jobs/JobStore.h"
#include "services/launchd/ServiceStore.h"
#include "support/SignalWait.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/servicesview/ServiceFormDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

// Where the keyboard is once a sheet of the main window has gone, with the real sheets and the real boxes
// that ask before unsaved changes are thrown away.
namespace velmora::test {
namespace {

class SheetFocusTest : public AppFixture
{
protected:
    /** The started application's window, active, its root holding the focus as after a click on the list. */
    MainWindowView& activeRoot()
    {
        MainWindowView& root = startActiveWindow();
        root.setFocus(Qt::OtherFocusReason);
        return root;
    }

    QWidget* mainWindow() const { return application->mainWindow(); }

    /** Sends a key where a user's goes: to the focused widget. */
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A failed ASSERT leaves only this helper, and the calling test runs on with the failure
        // recorded. It is here to keep a null widget from reaching keyClick().
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no widget has the keyboard focus";
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    }

    static QAbstractButton* boxButton(QMessageBox& box, const QString& title)
    {
        // The title has to equal the button's whole text, so a translated or reworded label no
        // longer matches and the result is null.
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }

    /** The window is active and the root has the focus, so the list's keys and Ctrl+K work at once. */
    void expectKeysOnTheRoot(MainWindowView& root)
    {
        // Activation arrives through the event loop some time after a sheet has gone, so it is
        // waited for. The focus is then checked at once, before Ctrl+K moves it.
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == mainWindow(); }))
            << "active: " << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName())
                                                            : "none");
        EXPECT_EQ(QApplication::focusWidget(), &root);
        // Holding the focus is not enough: the shortcut has to be handled too, and the search
        // field taking the focus is the proof.
        press(Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(root.searchField()->hasFocus());
        // Ctrl+K has left the focus in the search field. Without this the next round would send
        // its shortcut there.
        root.setFocus(Qt::OtherFocusReason);
    }
};

TEST_F(SheetFocusTest, JobEditor_EveryWayOfClosingGivesTheKeysBackToTheWindow)
{
    MainWindowView& root = activeRoot();
    // Typing a name gives the sheet an unsaved change, which is what makes closing it bring up the
    // question box.
    const auto typeName = [] {
        QTest::keyClicks(activeOfType<JobFormDialog>()->findChild<QLineEdit*>(u"nameLineEdit"_s), u"draft"_s);
    };
    const auto discard = [](const QString& answer) {
        QMessageBox* box = activeOfType<QMessageBox>();
        ASSERT_NE(box, nullptr);
        boxButton(*box, answer)->click();
    };
    // Each entry closes the sheet it is handed. The two unchanged ways expect no box, and the two
    // discard ways have to answer one.
    const std::vector<std::pair<const char*, std::function<void(JobFormDialog&)>>> ways{
        {"escape, unchanged", [](JobFormDialog&) { press(Qt::Key_Escape); }},
        {"cancel, unchanged", [](JobFormDialog& sheet) { sheet.findChild<QAbstractButton*>(u"cancelButton"_s)->click(); }},
        {"save",
         [&](JobFormDialog& sheet) {
             typeName();
             // keyClicks() delivers to the named editor whatever has the focus, while the
             // Ctrl+Return after it goes through the focused widget.
             QTest::keyClicks(sheet.findChild<QPlainTextEdit*>(u"promptTextEdit"_s), u"summarise"_s);
             press(Qt::Key_Return, Qt::ControlModifier);
         }},
        {"escape, then discard",
         [&](JobFormDialog&) {
             typeName();
             press(Qt::Key_Escape);
             discard(u"変更を破棄"_s);
         }},
        {"close button, then discard",
         [&](JobFormDialog& sheet) {
             typeName();
             sheet.findChild<QAbstractButton*>(u"closeButton"_s)->click();
             discard(u"変更を破棄"_s);
         }},
    };
    for (const auto& [what, closeIt] : ways) {
        SCOPED_TRACE(what);
        press(Qt::Key_N, Qt::ControlModifier);
        // The sheet may be deleted while it closes. The QPointer then turns null, and the wait
        // below accepts either a deleted or a hidden sheet.
        QPointer<JobFormDialog> sheet = activeOfType<JobFormDialog>();
        ASSERT_NE(sheet, nullptr);
        closeIt(*sheet);
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        expectKeysOnTheRoot(root);
    }
    // Of the five ways only "save" stores a job, so a count of 1 also shows that cancelling and
    // discarding stored nothing.
    EXPECT_EQ(application->jobStore().jobs().size(), 1);
}

TEST_F(SheetFocusTest, OtherSheets_GiveTheKeysBackToTheWindow)
{
    // The list needs a row before Down and Return can open a detail sheet.
    saveJob(u"Noon"_s, u"0 12 * * *"_s);
    MainWindowView& root = activeRoot();

    {
        SCOPED_TRACE("detail sheet, escape");
        root.setSidebarItem(SidebarItem::AllJobs);
        root.setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        // Both conditions matter: until the sheet is the active window, the focused widget may
        // still be in the main window and Escape would go there.
        ASSERT_TRUE(waitUntil([&] { return root.currentSheet() && QApplication::activeWindow() == root.currentSheet(); }));
        press(Qt::Key_Escape);
        // Checked without waiting, so the sheet must already be given up when the key press
        // returns.
        EXPECT_EQ(root.currentSheet(), nullptr);
        expectKeysOnTheRoot(root);
    }
    {
        SCOPED_TRACE("settings, escape");
        press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return root.currentSheet() && QApplication::activeWindow() == root.currentSheet(); }));
        press(Qt::Key_Escape);
        EXPECT_EQ(root.currentSheet(), nullptr);
        expectKeysOnTheRoot(root);
    }
    {
        SCOPED_TRACE("service form, discard");
        root.setSidebarItem(SidebarItem::Services);
        root.setFocus(Qt::OtherFocusReason);
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<ServiceFormDialog> form = activeOfType<ServiceFormDialog>();
        ASSERT_NE(form, nullptr);
        // An untouched form has nothing to discard. The typed name is what makes Escape ask first.
        QTest::keyClicks(form->findChild<QLineEdit*>(u"serviceNameField"_s), u"api"_s);
        press(Qt::Key_Escape);
        QMessageBox* box = activeOfType<QMessageBox>();
        ASSERT_NE(box, nullptr);
        boxButton(*box, u"変更を破棄"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return !form || !form->isVisible(); }));
        expectKeysOnTheRoot(root);
    }
}

} // namespace
} // namespace velmora::test

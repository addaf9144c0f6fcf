/*
 * Sends key events to whichever widget holds the focus and follows where the focus goes next.
 * servicesPage() starts the window, registers three services through the store's manager and waits
 * for their rows; press() and tabUntil() then work from the current focus. One test walks the
 * page's tab stops in both appearances and checks their order around a refresh, the other takes
 * one service through opening, hiding, showing again and closing. The theme and palette are set up
 * before the application starts and are taken down after it is gone.
 */
#include "app/AppFixture.h"
#include "platform/linux/DesktopAppearance.h"
#include "services/launchd/ServiceStore.h"
#include "support/SignalWait.h"
#include "ui/kit/ApplicationPalette.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/servicesview/ServiceInspectorDialog.h"
#include "ui/servicesview/ServiceRowWidget.h"
#include "ui/servicesview/ServicesView.h"

#include "../ui/kit/FocusRingProbe.h"

#include <QAbstractButton>
#include <QFuture>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

// The services page and the service inspector of the assembled application, from the keyboard alone, with the
// palette the application runs with.
namespace velmora::test {
namespace {

class ServicesKeyboardTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The theme is given a pointer to the fixture's own `appearance`, which the test can then
        // switch; the palette is built on the same object.
        VelmoraTheme::setAppearance(&appearance);
        palette = std::make_unique<ApplicationPalette>(appearance);
    }
    void TearDown() override
    {
        // The order matters: widgets go before the palette they are drawn with, then the
        // process-wide palette is restored, and last the theme lets go of `appearance`, which dies
        // with the fixture.
        application.reset();
        palette.reset();
        QApplication::setPalette(savedPalette);
        VelmoraTheme::setAppearance(nullptr);
    }

    /** The window on the services page, listing three registered services. */
    MainWindowView& servicesPage()
    {
        MainWindowView& root = startActiveWindow();
        ServiceStore& store = *root.serviceStore();
        for (const QString& name : {u"alpha"_s, u"beta"_s, u"gamma"_s}) {
            ManagedService service;
            service.id = ManagedService::newId();
            service.name = name;
            service.command = u"/bin/sleep 60"_s;
            service.workingDirectory = home.path();
            service.createdAt = clock.now();
            store.manager().registerService(service);
        }
        root.setSidebarItem(SidebarItem::Services);
        EXPECT_TRUE(waitUntil([&] { return root.servicesView() != nullptr; }));
        // The count is checked as well as visibility because all_of() is true for an empty list.
        EXPECT_TRUE(waitUntil(
            [&] {
                const QList<ServiceRowWidget*> rows =
                    root.servicesView() ? root.servicesView()->findChildren<ServiceRowWidget*>() : QList<ServiceRowWidget*>();
                return rows.size() == 3 && std::all_of(rows.begin(), rows.end(), [](QWidget* row) { return row->isVisible(); });
            },
            10000));
        return root;
    }

    static void press(int key)
    {
        // Looks the focus up on every press, so a key goes where a user's would, even after the
        // focus has moved.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "no widget has the keyboard focus";
        QTest::keyClick(focused, Qt::Key(key));
    }

    /** Presses Tab until `reached` holds for the focused widget. */
    static QWidget* tabUntil(const std::function<bool(QWidget*)>& reached)
    {
        // The limit of 60 keeps a tab chain that loops without a match from hanging the test. The
        // current widget is tested before Tab is sent, so one that already matches is returned
        // without moving. Lost focus and no match both give null.
        for (int i = 0; i < 60; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused || reached(focused)) {
                return focused;
            }
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return nullptr;
    }

    // Read while the fixture is constructed, before SetUp() creates the ApplicationPalette.
    QPalette savedPalette = QApplication::palette();
    // Declared before `palette`, so it is destroyed after the object built on it.
    DesktopAppearance appearance;
    std::unique_ptr<ApplicationPalette> palette;
};

TEST_F(ServicesKeyboardTest, ServicesPage_EveryStopShowsInBothAppearances)
{
    MainWindowView& root = servicesPage();
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        appearance.setOverride(mode);
        // Lets the change of appearance reach the widgets before their focus marks are measured.
        QApplication::processEvents();
        const QList<ShownStop> stops = walkShownStops(*application->mainWindow(), *root.searchField());
        const auto rows = std::count_if(stops.begin(), stops.end(), [](const ShownStop& stop) {
            return qobject_cast<ServiceRowWidget*>(stop.widget) != nullptr;
        });
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(hiddenStops(stops), QString());
    }
    // In reading order, also after the page's periodic refresh has rebuilt its rows.
    ServicesView& page = *root.servicesView();
    const auto* scroll = page.findChild<QScrollArea*>();
    // Round 0 checks the order before this test asks for a refresh, round 1 checks it after one.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        // Looked up again each round, because the refresh can have replaced the widget found
        // before.
        QWidget* first = firstInReading(page, scroll);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(readingOrderFaults(page, *first, scroll), QString());
        QFuture<void> refreshed = root.serviceStore()->refresh();
        ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }, 10000));
        // A finished future does not mean the page has caught up, so events run a little longer
        // before the next check.
        QTest::qWait(50);
    }
}

TEST_F(ServicesKeyboardTest, Inspector_OpensFromTheFocusedRowAndItsHideButtonKeepsTheFocus)
{
    MainWindowView& root = servicesPage();
    root.searchField()->setFocus(Qt::TabFocusReason);
    auto* opened = qobject_cast<ServiceRowWidget*>(tabUntil([](QWidget* w) { return qobject_cast<ServiceRowWidget*>(w) != nullptr; }));
    ASSERT_NE(opened, nullptr);
    // Kept as an id because row widgets are replaced; from here on the row is found again through
    // rowWidget(id).
    const QString id = opened->service().id;
    // Return opens the row, not the window's list selection it is bound to elsewhere.
    press(Qt::Key_Return);
    QPointer<ServiceInspectorDialog> sheet = activeOfType<ServiceInspectorDialog>();
    ASSERT_NE(sheet, nullptr);

    auto* hide = qobject_cast<QAbstractButton*>(tabUntil([](QWidget* w) { return w->objectName() == u"hideButton"_s; }));
    ASSERT_NE(hide, nullptr);
    ServiceStore& store = *root.serviceStore();
    // The button names its next action: the first Space hides the service and the text turns to
    // "show again", the second brings it back and the text returns to "hide".
    for (const QString& next : {u"一覧に再表示"_s, u"一覧から非表示"_s}) {
        SCOPED_TRACE(next.toStdString());
        press(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return hide->text() == next && !store.busy() && !store.refreshing(); }, 10000));
        QApplication::processEvents();
        // ASSERT, because the next Space goes to the focused widget and would press something else
        // if the focus had moved.
        ASSERT_EQ(QApplication::focusWidget(), hide);
        EXPECT_TRUE(measureShownStop(*sheet, *hide).shows());
    }

    // Hidden and shown again, the service has a new row, and the closed sheet hands the focus to it; hidden,
    // its place goes to the row that stands there now, not to the window's first control.
    ServicesView& page = *root.servicesView();
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page.rowWidget(id); }))
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
    const QStringList order = [&] {
        QList<ServiceRowWidget*> rows = page.findChildren<ServiceRowWidget*>();
        // findChildren() follows the object tree, not the screen, so the rows are sorted by their
        // vertical position.
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList ids;
        for (ServiceRowWidget* row : rows) {
            ids.append(row->service().id);
        }
        return ids;
    }();
    const qsizetype place = order.indexOf(id);
    ASSERT_GE(place, 0);
    // Worked out while the row still exists. With three rows, place 0 gives the row at 1, while
    // place 2 has none below it and falls back to the one at 1.
    const QString successor = order.at(place + 1 < order.size() ? place + 1 : place - 1);

    press(Qt::Key_Return);
    sheet = activeOfType<ServiceInspectorDialog>();
    ASSERT_NE(sheet, nullptr);
    hide = qobject_cast<QAbstractButton*>(tabUntil([](QWidget* w) { return w->objectName() == u"hideButton"_s; }));
    ASSERT_NE(hide, nullptr);
    press(Qt::Key_Space);
    // Waits until the row is gone before closing the sheet, so the focus has to find the successor
    // instead of the old row.
    ASSERT_TRUE(waitUntil([&] { return page.rowWidget(id) == nullptr && !store.busy() && !store.refreshing(); }, 10000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == page.rowWidget(successor); }))
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
}

} // namespace
} // namespace velmora::test

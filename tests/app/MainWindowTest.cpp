/*
 * Tests the main window on its own, with a plain label as its content and a settings file in a
 * temporary home. The menus are checked for texts, keys and the commands they report, and the
 * frame for its default size and its way through the settings file. The remaining tests follow the
 * window through closing, reopening and minimising, watching the onScreenChanged signal and the
 * native window handle. Much of this happens after the call that starts it has returned, so the
 * tests wait for a signal, a setting or a handle before they check the result.
 */
#include "services/settings/SettingsFile.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

class MainWindowTest : public ::testing::Test
{
protected:
    std::unique_ptr<MainWindow> makeWindow()
    {
        // The label brings no actions or shortcuts of its own, so the bindings found in these
        // tests belong to the window. The settings are the fixture's, which lets a second window
        // read what the first one saved.
        return std::make_unique<MainWindow>(new QLabel(u"content"_s), settings);
    }

    test::TempHome home;
    // Must stay below home: members are initialised in the order of their declaration, and the
    // path is taken from home.
    SettingsFile settings{home.filePath(u"settings.json"_s)};
};

TEST_F(MainWindowTest, Menus_HaveTheirTextsAndKeys)
{
    auto window = makeWindow();
    struct Case
    {
        MenuCommand command;
        const char* text;
        QKeySequence keys;
    };
    const Case cases[] = {
        {MenuCommand::OpenSettings, "設定…", QKeySequence(u"Ctrl+,"_s)},
        {MenuCommand::NewJob, "新規ジョブ…", QKeySequence(u"Ctrl+N"_s)},
        {MenuCommand::NewService, "新規サービス…", QKeySequence(u"Ctrl+Shift+N"_s)},
        {MenuCommand::ReloadJobs, "ジョブを再読み込み", QKeySequence(u"Ctrl+R"_s)},
        {MenuCommand::OpenMainWindow, "メインウインドウを開く", QKeySequence(u"Ctrl+1"_s)},
        {MenuCommand::OpenServices, "サービス", QKeySequence(u"Ctrl+2"_s)},
        {MenuCommand::Quit, "Velmoraを終了", QKeySequence(u"Ctrl+Q"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QAction* action = window->action(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.text));
        // Compares the action's primary shortcut; further shortcuts on the same action would show
        // up in the count of EveryKeySequence_IsBoundOnce.
        EXPECT_EQ(action->shortcut(), c.keys);
    }
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), u"Velmora"_s);
    EXPECT_EQ(menus[1]->text(), u"ファイル"_s);
    EXPECT_EQ(menus[2]->text(), u"表示"_s);
    // The reload item is split from the window items by a separator.
    const QList<QAction*> viewItems = menus[2]->menu()->actions();
    ASSERT_EQ(viewItems.size(), 4);
    EXPECT_EQ(viewItems[0], window->action(MenuCommand::ReloadJobs));
    EXPECT_TRUE(viewItems[1]->isSeparator());
    EXPECT_EQ(viewItems[2], window->action(MenuCommand::OpenMainWindow));
    EXPECT_EQ(viewItems[3], window->action(MenuCommand::OpenServices));
}

TEST_F(MainWindowTest, EveryKeySequence_IsBoundOnce)
{
    auto window = makeWindow();
    QList<QKeySequence> bound;
    for (const QAction* action : window->findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            EXPECT_FALSE(bound.contains(keys)) << keys.toString().toStdString();
            bound.append(keys);
        }
    }
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        EXPECT_FALSE(bound.contains(shortcut->key())) << shortcut->key().toString().toStdString();
        bound.append(shortcut->key());
    }
    // One key for each of the seven menu commands. A new shortcut on the bare window has to raise
    // this number.
    EXPECT_EQ(bound.size(), 7);
}

TEST_F(MainWindowTest, Keys_TriggerTheirCommands)
{
    auto window = makeWindow();
    QSignalSpy commands(window.get(), &MainWindow::commandTriggered);
    window->show();
    window->activateWindow();
    // Window shortcuts react only while their window is active, so the keys wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(commands.size(), 2);
    // The first index picks the emission and the second its argument: commands[0] belongs to
    // Ctrl+Shift+N, commands[1] to Ctrl+R.
    EXPECT_EQ(commands[0][0].value<MenuCommand>(), MenuCommand::NewService);
    EXPECT_EQ(commands[1][0].value<MenuCommand>(), MenuCommand::ReloadJobs);
}

TEST_F(MainWindowTest, FirstOpening_IsSizedFromTheScreenAndCentred)
{
    auto window = makeWindow();
    EXPECT_FALSE(window->frameRestored());
    EXPECT_EQ(window->windowTitle(), u"Velmora"_s);
    EXPECT_EQ(window->minimumSize(), QSize(1024, 620));
    // The offscreen screen is 800 × 800: 760 high, and never narrower than the minimum.
    EXPECT_EQ(window->size(), QSize(1024, 760));
}

TEST_F(MainWindowTest, Frame_IsSavedAndRestoredBeforeTheFirstShow)
{
    {
        // The inner scope destroys the first window before the second is made, so the frame can
        // travel between them only through the settings.
        auto window = makeWindow();
        window->show();
        window->setGeometry(30, 40, 1100, 700);
        // Saved once the window has been still for a moment, as base64 text.
        ASSERT_TRUE(test::waitUntil([&] { return settings.stringValue(u"VelmoraMainWindow"_s).has_value(); }));
        const QString saved = *settings.stringValue(u"VelmoraMainWindow"_s);
        EXPECT_FALSE(QByteArray::fromBase64(saved.toLatin1()).isEmpty());
        window->close();
    }
    auto restored = makeWindow();
    // Checked without showing the window: the frame is already in place once the constructor has
    // returned.
    EXPECT_TRUE(restored->frameRestored());
    EXPECT_EQ(restored->size(), QSize(1100, 700));
}

TEST_F(MainWindowTest, UnreadableSavedFrame_FallsBackToTheScreenSize)
{
    // An empty result from setString means the text was stored. The percent sign is not in the
    // base64 alphabet, so this value is no frame the window could have written.
    ASSERT_TRUE(settings.setString(u"VelmoraMainWindow"_s, u"%%% not base64 %%%"_s).isEmpty());
    auto window = makeWindow();
    EXPECT_FALSE(window->frameRestored());
    EXPECT_EQ(window->size(), QSize(1024, 760));
}

TEST_F(MainWindowTest, Close_HidesAndReportsButKeepsTheWindow)
{
    auto window = makeWindow();
    // A QPointer turns null when its object is destroyed, which lets the test see whether closing
    // took the content along.
    QPointer<QWidget> content = window->centralWidget();
    QSignalSpy closed(window.get(), &MainWindow::closed);
    QSignalSpy onScreen(window.get(), &MainWindow::onScreenChanged);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Waits for a report of true first, so that the false read after closing is a real change and
    // last() is not called on an empty spy.
    ASSERT_TRUE(test::waitUntil([&] { return !onScreen.isEmpty() && onScreen.last().first().toBool(); }));

    EXPECT_TRUE(window->close());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(onScreen.last().first().toBool());
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(content);
    // Closing saved the frame as well.
    EXPECT_TRUE(test::waitUntil([&] { return settings.stringValue(u"VelmoraMainWindow"_s).has_value(); }));
}

TEST_F(MainWindowTest, Close_ReleasesTheNativeWindowAndShowingAgainRebuildsIt)
{
    auto window = makeWindow();
    auto* label = qobject_cast<QLabel*>(window->centralWidget());
    ASSERT_TRUE(label);
    QSignalSpy onScreen(window.get(), &MainWindow::onScreenChanged);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    label->setText(u"changed while open"_s);
    window->resize(900, 640);
    // The size is read back because the request is adjusted: 900 is below the minimum width of
    // 1024, so the window becomes 1024 × 640.
    const QSize size = window->size();

    EXPECT_TRUE(window->close());
    // The native window is released some time after close returns, so the handle is polled until
    // it is null.
    ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() == nullptr; }));

    // The second round shows that a rebuilt native window can be released and rebuilt again, with
    // the same label, text and size.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->bringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(test::waitUntil([&] { return onScreen.last().first().toBool(); }));
        EXPECT_EQ(window->centralWidget(), label);
        EXPECT_EQ(label->text(), u"changed while open"_s);
        EXPECT_EQ(window->size(), size);
        const QImage image = window->grab().toImage();
        // grab returns device pixels, so the logical size is scaled by the pixel ratio: at a ratio
        // of 2, 1024 × 640 gives 2048 × 1280.
        EXPECT_EQ(image.size(), size * image.devicePixelRatio());
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(onScreen.last().first().toBool());
        ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() == nullptr; }));
    }
}

TEST_F(MainWindowTest, Close_EmptiesThePaintCachesOnceTheHiddenWindowHasSettled)
{
    auto window = makeWindow();
    QSignalSpy releasing(window.get(), &MainWindow::releasingMemory);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Paints into a separate image to fill both caches directly, since the plain label content
    // cannot be relied on to draw glass or symbols.
    QImage canvas(120, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        Surfaces::glass(painter, QRectF(10.5, 10.5, 80, 30), 8, Qt::red, Qt::blue, nullptr);
        SymbolProvider::paint(painter, QRectF(95, 10, 16, 16), u"checkmark.circle"_sym, Qt::black);
    }
    // Both caches must hold something at this point, or the zero counts at the end would prove
    // nothing.
    ASSERT_GT(Surfaces::cachedShapes(), 0);
    ASSERT_GT(SymbolProvider::cachedRenderings(), 0);

    EXPECT_TRUE(window->close());
    // The release comes after a delay, so the time limit is that delay plus three seconds of
    // slack.
    ASSERT_TRUE(test::waitUntil([&] { return releasing.count() == 1; }, MainWindow::memoryReleaseDelayMs + 3000));
    EXPECT_EQ(Surfaces::cachedShapes(), 0);
    EXPECT_EQ(SymbolProvider::cachedRenderings(), 0);
}

TEST_F(MainWindowTest, Close_KeepsTheNativeWindowWhileOneOfItsDialogsIsOpen)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // As a child of the window with the Dialog flag, this is a window of its own that still
    // belongs to the main window.
    auto* dialog = new QWidget(window.get(), Qt::Dialog);
    dialog->show();
    EXPECT_TRUE(window->close());
    // Lets a release that was queued by close run now; without these two calls the handle could
    // still be there merely because nothing had been processed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MainWindowTest, Background_IsPaintedInTheCurrentAppearance)
{
    auto window = makeWindow();
    struct Case
    {
        AppearanceMode mode;
        QColor colour;
    };
    for (const Case& c : {Case{AppearanceMode::Dark, QColor(7, 20, 29)}, Case{AppearanceMode::Light, QColor(245, 250, 253)}}) {
        VelmoraTheme::forceAppearance(window.get(), c.mode);
        const QImage image = window->grab().toImage();
        // Samples a pixel three in from the bottom right corner, clear of the label's short text,
        // so the colour read is the background.
        EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), c.colour);
    }
}

TEST_F(MainWindowTest, Minimising_TakesTheWindowOffScreenAndRestoringBringsItBack)
{
    auto window = makeWindow();
    QSignalSpy onScreen(window.get(), &MainWindow::onScreenChanged);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return !onScreen.isEmpty() && onScreen.last().first().toBool(); }));
    window->showMinimized();
    // The state change is reported through the event loop, so the test waits for false before it
    // brings the window back.
    ASSERT_TRUE(test::waitUntil([&] { return !onScreen.last().first().toBool(); }));
    // bringToFront has to undo the minimising too, not just raise the window; the on-screen report
    // follows later and is waited for.
    window->bringToFront();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(test::waitUntil([&] { return onScreen.last().first().toBool(); }));
}

} // namespace
} // namespace velmora

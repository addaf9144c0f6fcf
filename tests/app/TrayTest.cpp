/*
 * Checks the tray item's title, tool tip, menu, signals and drawn icon, and then how the popover
 * places itself and keeps its content. The tray is driven without a real one: availability comes
 * from a callback, and checkTray() is called by hand to make the item look again. The icon is
 * tested in two steps, first the text chosen for a size and then the pixels drawn for it.
 */
#include "ui/tray/PopoverWindow.h"
#include "ui/tray/SystemTrayStatusItem.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        // A separator becomes "-", so comparing the lists checks its position along with the
        // texts.
        texts << (action->isSeparator() ? u"-"_s : action->text());
    }
    return texts;
}

TEST(SystemTrayStatusItem, WithoutATray_KeepsTheTitle)
{
    // The test relies on a session without a tray, and stops here if there is one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    SystemTrayStatusItem item;
    item.install();
    EXPECT_FALSE(item.hasButton());
    item.setTitle(u" 5m"_s);
    EXPECT_EQ(item.title(), u" 5m"_s);
    // The title's leading space is what parts it from the name: "Velmora" and " 5m" give "Velmora
    // 5m", and an empty title leaves the bare name.
    EXPECT_EQ(item.toolTip(), u"Velmora 5m"_s);
    item.setTitle(QString());
    EXPECT_EQ(item.toolTip(), u"Velmora"_s);
}

TEST(SystemTrayStatusItem, ATrayThatAppearsLateOrRestartsGetsTheIcon)
{
    // Declared before the item so that it outlives it, because the callback holds a reference to
    // it.
    bool trayThere = false;
    SystemTrayStatusItem item;
    item.setTrayAvailability([&] { return trayThere; });
    item.install();
    // Far longer than any fixed number of retries would wait.
    for (int tick = 0; tick < 100; ++tick) {
        item.checkTray();
    }
    EXPECT_FALSE(item.hasButton());

    trayThere = true;
    item.checkTray();
    EXPECT_TRUE(item.hasButton());

    // A restarting tray goes away first: the button has to be withdrawn, then made again once the
    // tray is back.
    trayThere = false;
    item.checkTray();
    EXPECT_FALSE(item.hasButton());
    trayThere = true;
    item.checkTray();
    EXPECT_TRUE(item.hasButton());
}

TEST(SystemTrayStatusItem, Menu_OffersTheSameEnglishItemsEachTime)
{
    SystemTrayStatusItem item;
    const QStringList expected = {u"Open Velmora"_s, u"New Job..."_s, u"-"_s, u"Quit"_s};
    EXPECT_EQ(menuTexts(*item.menu()), expected);
    // Showing the menu repeatedly must not add entries a second time. The ASSERT that follows
    // guards the fixed indexes used below.
    emit item.menu()->aboutToShow();
    emit item.menu()->aboutToShow();
    ASSERT_EQ(menuTexts(*item.menu()), expected);

    QSignalSpy open(&item, &StatusItem::openWindowRequested);
    QSignalSpy newJob(&item, &StatusItem::newJobRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    const QList<QAction*> actions = item.menu()->actions();
    actions[0]->trigger();
    actions[1]->trigger();
    // Index 2 is the separator, so Quit is at 3.
    actions[3]->trigger();
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(newJob.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

TEST(SystemTrayStatusItem, Icon_ShowsAsMuchOfTheCountdownAsStaysLegible)
{
    struct Case
    {
        const char* title;
        int side;
        const char* shown;
    };
    // The leading space is dropped. A countdown too wide for the side is cut to its hours, never
    // squeezed: " 1h30m" gives "1h" at 22 and 32 pixels but "1h30m" at 48. Text without an hour
    // part, such as "soon", stays whole.
    const QList<Case> cases{
        {" 4m", 16, "4m"},         {" 4m", 22, "4m"},         {" 1h30m", 22, "1h"},   {" 7h50m", 22, "7h"},
        {" 23h59m", 22, "23h"},    {" 23h59m", 32, "23h"},    {" 1h30m", 32, "1h"},    {" 1h30m", 48, "1h30m"}, {" 23h59m", 48, "23h59m"},
        {" soon", 22, "soon"},     {"", 22, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.side));
        EXPECT_EQ(SystemTrayStatusItem::iconText(QString::fromUtf8(c.title), c.side), QString::fromUtf8(c.shown));
    }
}

TEST(SystemTrayStatusItem, Icon_DrawsTheCountdownLargeAndInsideTheTileAtEveryTraySize)
{
    for (const int side : SystemTrayStatusItem::iconSides) {
        for (const QString& title : {u" 4m"_s, u" 1h30m"_s, u" 23h59m"_s}) {
            SCOPED_TRACE(title.toStdString() + " at " + std::to_string(side));
            const QImage icon = SystemTrayStatusItem::renderIcon(title, side);
            ASSERT_EQ(icon.size(), QSize(side, side));
            // The white glyphs below the symbol's band (or all of a small tile) are the countdown.
            const int top = side >= 40 ? side / 2 + 1 : 0;
            QRect ink;
            for (int y = top; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const QColor pixel = icon.pixelColor(x, y);
                    // Only opaque, nearly white pixels count, which leaves out edge pixels blended
                    // into a darker background.
                    if (pixel.alpha() == 255 && pixel.lightness() > 200) {
                        // Uniting one-pixel rectangles with an initially null one grows the
                        // bounding box of the text.
                        ink |= QRect(x, y, 1, 1);
                    }
                }
            }
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GE(ink.left(), 1);
            // QRect::right() is the last column inside the rectangle. At side 22 the columns end
            // at 21, so a limit of 20 keeps one column free.
            EXPECT_LE(ink.right(), side - 2);
            EXPECT_LE(ink.bottom(), side - 2);
            // Digits at least a third of the slot tall on small tiles, and never under seven pixels.
            EXPECT_GE(ink.height(), side >= 40 ? 7 : side / 3);
        }
    }
    EXPECT_NE(SystemTrayStatusItem::renderIcon(QString(), 22), SystemTrayStatusItem::renderIcon(u" 5m"_s, 22));
    // The third argument scales the pixels: 22 at 2.0 gives 44 on each side.
    EXPECT_EQ(SystemTrayStatusItem::renderIcon(u" 5m"_s, 22, 2.0).size(), QSize(44, 44));
}

TEST(PopoverWindow, CannotBePlaced_ShowsAsANormalWindow)
{
    PopoverWindow popover;
    popover.setContent(new QLabel(u"content"_s));
    // Taller than the 800-pixel offscreen screen.
    popover.setContentSize({360, 900});
    popover.present(QRect(100, 0, 24, 24));
    EXPECT_TRUE(popover.isVisible());
    EXPECT_TRUE(popover.isNormalWindow());
    EXPECT_FALSE(popover.windowFlags().testFlag(Qt::Popup));
    popover.dismiss();

    // The same popover is used again, so the normal window of the first showing must turn back
    // into a popup.
    popover.setContentSize({360, 208});
    popover.present(QRect(100, 0, 24, 24));
    EXPECT_FALSE(popover.isNormalWindow());
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Centred under the anchor, the window would start at 112 - 180 = -68, so an x of 0 is the
    // screen's left edge. The y of 24 is right below the 24-pixel anchor.
    EXPECT_EQ(popover.geometry(), QRect(0, 24, 360, 208));
    popover.dismiss();
}

TEST(PopoverWindow, ContentIsKeptAcrossShowings)
{
    PopoverWindow popover;
    auto* content = new QLabel(u"content"_s);
    popover.setContent(content);
    popover.setContentSize({360, 146});
    for (int i = 0; i < 2; ++i) {
        popover.present(QRect(300, 0, 24, 24));
        EXPECT_EQ(popover.content(), content);
        EXPECT_TRUE(content->isVisible());
        popover.dismiss();
    }
    // As the popover is the label's parent, Qt deletes the label with it, and the plain new above
    // needs no delete.
    EXPECT_EQ(content->parentWidget(), &popover);
}

} // namespace
} // namespace velmora

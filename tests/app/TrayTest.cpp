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
        texts << (action->isSeparator() ? u"-"_s : action->text());
    }
    return texts;
}

TEST(SystemTrayStatusItem, WithoutATray_KeepsTheTitle)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    SystemTrayStatusItem item;
    item.install();
    EXPECT_FALSE(item.hasButton());
    item.setTitle(u" 5m"_s);
    EXPECT_EQ(item.title(), u" 5m"_s);
    EXPECT_EQ(item.toolTip(), u"Velmora 5m"_s);
    item.setTitle(QString());
    EXPECT_EQ(item.toolTip(), u"Velmora"_s);
}

TEST(SystemTrayStatusItem, Menu_OffersTheSameEnglishItemsEachTime)
{
    SystemTrayStatusItem item;
    const QStringList expected = {u"Open Velmora"_s, u"New Job..."_s, u"-"_s, u"Quit"_s};
    EXPECT_EQ(menuTexts(*item.menu()), expected);
    emit item.menu()->aboutToShow();
    emit item.menu()->aboutToShow();
    ASSERT_EQ(menuTexts(*item.menu()), expected);

    QSignalSpy open(&item, &StatusItem::openWindowRequested);
    QSignalSpy newJob(&item, &StatusItem::newJobRequested);
    QSignalSpy quit(&item, &StatusItem::quitRequested);
    const QList<QAction*> actions = item.menu()->actions();
    actions[0]->trigger();
    actions[1]->trigger();
    actions[3]->trigger();
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(newJob.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

TEST(SystemTrayStatusItem, Icon_DrawsTheTitleUnderTheSymbol)
{
    const QImage symbolOnly = SystemTrayStatusItem::renderIcon(QString(), 32);
    const QImage withTitle = SystemTrayStatusItem::renderIcon(u" 5m"_s, 32);
    const QImage otherTitle = SystemTrayStatusItem::renderIcon(u" 23h59m"_s, 32);
    EXPECT_EQ(withTitle.size(), QSize(32, 32));
    EXPECT_NE(symbolOnly, withTitle);
    EXPECT_NE(withTitle, otherTitle);
    // The lower half carries the text: white ink on the tile.
    int inkInLowerHalf = 0;
    for (int y = 18; y < 31; ++y) {
        for (int x = 2; x < 30; ++x) {
            inkInLowerHalf += withTitle.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(inkInLowerHalf, 10);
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

    popover.setContentSize({360, 208});
    popover.present(QRect(100, 0, 24, 24));
    EXPECT_FALSE(popover.isNormalWindow());
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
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
    EXPECT_EQ(content->parentWidget(), &popover);
}

} // namespace
} // namespace velmora

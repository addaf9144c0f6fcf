#include "core/present/window/WindowPlacement.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace windowplacement;

TEST(WindowPlacement, MainWindowContentSize_FollowsTheAvailableArea)
{
    struct Case
    {
        std::optional<QRect> available;
        QSize expected;
    };
    const Case cases[] = {
        {QRect(0, 25, 1280, 775), {1240, 735}},
        {QRect(0, 0, 2560, 1415), {1440, 880}},
        {QRect(0, 0, 1480, 920), {1440, 880}},
        {QRect(0, 0, 1479, 919), {1439, 879}},
        {std::nullopt, {1400, 860}},
        {QRect(), {1400, 860}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available ? c.available->width() : -1);
        EXPECT_EQ(mainWindowContentSize(c.available), c.expected);
    }
}

TEST(WindowPlacement, Centred_InAnOffsetArea)
{
    EXPECT_EQ(centred({1240, 735}, QRect(0, 25, 1280, 775)), QRect(20, 45, 1240, 735));
    EXPECT_EQ(centred({1240, 735}, QRect(1920, 0, 1280, 775)).topLeft(), QPoint(1940, 20));
}

TEST(WindowPlacement, PopoverPosition_BesideTheAnchorAndInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize popover(360, 396);
    struct Case
    {
        const char* name;
        QRect anchor;
        std::optional<QPoint> expected;
    };
    const Case cases[] = {
        // A top panel opens it below the icon, centred on it.
        {"top panel", QRect(1000, 0, 24, 24), QPoint(832, 24)},
        // A bottom panel has no room below, so it opens above.
        {"bottom panel", QRect(1000, 1056, 24, 24), QPoint(832, 660)},
        // Near the right edge it is pushed back inside the screen.
        {"right corner", QRect(1896, 0, 24, 24), QPoint(1560, 24)},
        {"left corner", QRect(0, 1056, 24, 24), QPoint(0, 660)},
        // The pointer as a one-pixel anchor.
        {"pointer", QRect(500, 500, 1, 1), QPoint(320, 501)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popoverPosition(popover, c.anchor, screen), c.expected);
    }
}

TEST(WindowPlacement, PopoverPosition_NothingWhereItCannotBePlaced)
{
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), std::nullopt), std::nullopt);
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), QRect(0, 0, 300, 800)), std::nullopt);
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), QRect(0, 0, 800, 300)), std::nullopt);
}

TEST(WindowPlacement, PopoverPosition_ScreenWithAnOffset)
{
    // A second monitor to the right, with its panel at the top.
    const QRect screen(1920, 30, 1280, 994);
    EXPECT_EQ(popoverPosition({360, 208}, QRect(3170, 3, 24, 24), screen), QPoint(2840, 30));
}

} // namespace
} // namespace velmora

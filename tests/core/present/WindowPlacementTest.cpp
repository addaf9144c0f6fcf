/*
 * Checks where windows go and how large they open, using plain rectangles instead of real screens.
 * The functions take a size and the available area and return a size or a position, so each
 * expected value can be worked out by hand. A popover may have no position at all.
 */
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
    // The area less 40 in each direction, capped at 1440 by 880: 1280 by 775 gives 1240 by 735.
    // Without an area, or with an empty one, a fixed size is used.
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
    // Half of what is left over goes on each side, added to the area's origin: x is 40 / 2 = 20
    // and y is 25 + 40 / 2 = 45.
    EXPECT_EQ(centred({1240, 735}, QRect(0, 25, 1280, 775)), QRect(20, 45, 1240, 735));
    EXPECT_EQ(centred({1240, 735}, QRect(1920, 0, 1280, 775)).topLeft(), QPoint(1940, 20));
}

TEST(WindowPlacement, SheetPosition_CentredOnItsWindowWithTheWholeFrameOnTheScreen)
{
    // QMargins takes left, top, right, bottom.
    const QMargins frame(2, 24, 3, 4);
    const QRect laptop(0, 32, 1366, 736); // a panel above
    struct Case
    {
        const char* name;
        QSize sheet;
        QRect owner;
        QRect available;
        QPoint expected;
    };
    // The centre of the owner comes first: 100 + (1000 - 720) / 2 = 240. The frame is then kept
    // inside the area; if it can't fit, the top edge wins over the bottom.
    const Case cases[] = {
        {"centred on the window", {720, 600}, QRect(100, 100, 1000, 700), QRect(0, 0, 1920, 1080), {240, 150}},
        {"pushed up off the bottom edge", {720, 700}, QRect(0, 200, 1000, 560), laptop, {140, 768 - 4 - 700}},
        {"pushed down below the top edge and the panel", {720, 700}, QRect(0, -300, 1000, 560), laptop, {140, 32 + 24}},
        {"pushed right off the left edge", {720, 400}, QRect(-600, 100, 400, 400), laptop, {2, 100}},
        {"pushed left off the right edge", {720, 400}, QRect(1200, 100, 400, 400), laptop, {1366 - 3 - 720, 100}},
        {"on a second screen", {720, 700}, QRect(1400, 40, 1000, 560), QRect(1366, 0, 1920, 1200), {1540, 24}},
        {"taller than the area: its top stays on it", {720, 900}, QRect(0, 100, 1000, 560), laptop, {140, 32 + 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheetPosition(c.sheet, frame, c.owner, c.available), c.expected);
    }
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
    // The x value is the anchor's middle less half the width: 1000 + 12 - 180 = 832.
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
    // No screen, one too narrow for 360 and one too low for 396 each give no position.
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), std::nullopt), std::nullopt);
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), QRect(0, 0, 300, 800)), std::nullopt);
    EXPECT_EQ(popoverPosition({360, 396}, QRect(10, 10, 24, 24), QRect(0, 0, 800, 300)), std::nullopt);
}

TEST(WindowPlacement, PopoverPosition_ScreenWithAnOffset)
{
    // A second monitor to the right, with its panel at the top.
    const QRect screen(1920, 30, 1280, 994);
    // Centring would give x = 3002, but the right edge allows 3200 - 360 = 2840. The anchor ends
    // at y = 27, above the area, so y becomes 30.
    EXPECT_EQ(popoverPosition({360, 208}, QRect(3170, 3, 24, 24), screen), QPoint(2840, 30));
}

} // namespace
} // namespace velmora

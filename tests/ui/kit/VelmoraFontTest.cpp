/*
 * Checks that velmoraFont keeps fractional pixel sizes and maps each weight and the mono design to
 * Qt's values.
 */
#include "ui/kit/VelmoraFont.h"

#include <gtest/gtest.h>

using velmora::FontDesign;
using velmora::FontWeight;

TEST(VelmoraFont, KeepsHalfPixelSizesAndWeights)
{
    const struct
    {
        qreal size;
        FontWeight weight;
        QFont::Weight expected;
    } cases[] = {
        {12.5, FontWeight::Regular, QFont::Normal},
        {13, FontWeight::Medium, QFont::Medium},
        {10.5, FontWeight::Semibold, QFont::DemiBold},
        {22, FontWeight::Bold, QFont::Bold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QFont font = velmora::velmoraFont(c.size, c.weight);
        // Fonts are stored in points, 0.75 pt per pixel: 12.5 px becomes 9.375 pt, and dividing by
        // 0.75 gives 12.5 back.
        EXPECT_DOUBLE_EQ(font.pointSizeF() / 0.75, c.size);
        EXPECT_EQ(font.weight(), c.expected);
    }
    EXPECT_EQ(velmora::velmoraFont(11, FontWeight::Regular, FontDesign::Mono).styleHint(), QFont::Monospace);
}

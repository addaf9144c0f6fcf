/*
 * Pins the palette to a table of expected values and checks that its aliases follow their targets.
 * The first test goes from a name to a colour and back and then compares the light and dark
 * values. The second goes through the colours of the palette to count the aliases and compares
 * each with its target in both appearances.
 */
#include "core/present/theme/ThemePalette.h"

#include <gtest/gtest.h>

using velmora::AppearanceMode;
using velmora::ThemeColor;
using velmora::ThemePalette;
using velmora::ThemeRgba;

TEST(ThemePalette, EveryNamedColourHasItsLightAndDarkValue)
{
    // Each value holds three channels from 0 to 255, followed by the opacity from 0 to 1.
    const struct
    {
        const char* name;
        ThemeRgba light;
        ThemeRgba dark;
    } cases[] = {
        {"bg", {245, 245, 247, 1.0}, {24, 24, 27, 1.0}},
        {"glassTint", {255, 255, 255, 0.55}, {32, 32, 35, 0.55}},
        {"glassTintStrong", {235, 235, 239, 0.75}, {65, 65, 70, 0.55}},
        {"surface", {255, 255, 255, 1.0}, {38, 38, 42, 1.0}},
        {"surfaceMuted", {241, 241, 244, 1.0}, {46, 46, 51, 1.0}},
        {"solidSurface", {255, 255, 255, 1.0}, {32, 32, 36, 1.0}},
        {"border", {28, 28, 35, 0.09}, {255, 255, 255, 0.10}},
        {"borderStrong", {28, 28, 35, 0.20}, {255, 255, 255, 0.23}},
        {"textPrimary", {0, 0, 0, 0.85}, {255, 255, 255, 0.85}},
        {"textSecondary", {91, 91, 101, 1.0}, {186, 186, 195, 1.0}},
        {"textTertiary", {111, 111, 121, 1.0}, {157, 157, 168, 1.0}},
        {"onAccent", {255, 255, 255, 1.0}, {255, 255, 255, 1.0}},
        {"success", {38, 119, 82, 1.0}, {102, 196, 148, 1.0}},
        {"successDark", {38, 119, 82, 1.0}, {102, 196, 148, 1.0}},
        {"danger", {185, 58, 66, 1.0}, {244, 132, 139, 1.0}},
        {"warn", {151, 98, 27, 1.0}, {224, 179, 100, 1.0}},
        {"info", {65, 100, 195, 1.0}, {139, 164, 245, 1.0}},
        {"accentIndigo", {65, 94, 196, 1.0}, {65, 94, 196, 1.0}},
        {"accentText", {57, 83, 177, 1.0}, {161, 181, 255, 1.0}},
        {"accentSoft", {231, 235, 249, 1.0}, {49, 57, 83, 1.0}},
        {"popoverTint", {255, 255, 255, 0.55}, {32, 32, 35, 0.55}},
        {"chartAccent", {65, 100, 195, 1.0}, {139, 164, 245, 1.0}},
        {"controlBorder", {122, 122, 131, 1.0}, {140, 140, 150, 1.0}},
    };
    // A colour added to the palette without a row here makes the sizes differ and stops the test
    // before the loop.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(ThemePalette::all().size()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto color = ThemePalette::fromName(QString::fromLatin1(c.name));
        // The optional is dereferenced in the next lines, so an unknown name has to end the test
        // here.
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(ThemePalette::name(*color), QString::fromLatin1(c.name));
        EXPECT_EQ(ThemePalette::light(*color), c.light);
        EXPECT_EQ(ThemePalette::dark(*color), c.dark);
    }
    // Names are matched with their exact case: "bg" is known and "Bg" is not.
    EXPECT_FALSE(ThemePalette::fromName(QStringLiteral("Bg")).has_value());
}

TEST(ThemePalette, AliasesAreTheirTargetsInBothAppearances)
{
    const std::pair<ThemeColor, ThemeColor> aliases[] = {
        {ThemeColor::SuccessDark, ThemeColor::Success},
        {ThemeColor::PopoverTint, ThemeColor::GlassTint},
        {ThemeColor::ChartAccent, ThemeColor::Info},
    };
    // Counting over the whole palette catches a new alias that has no pair in the list above.
    int aliasCount = 0;
    for (ThemeColor color : ThemePalette::all()) {
        aliasCount += ThemePalette::aliasTarget(color).has_value() ? 1 : 0;
    }
    EXPECT_EQ(aliasCount, 3);
    for (const auto& [alias, target] : aliases) {
        SCOPED_TRACE(ThemePalette::name(alias).toStdString());
        EXPECT_EQ(ThemePalette::aliasTarget(alias), target);
        for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            // Comparing through value() for each mode catches an alias that matches its target in
            // only one appearance.
            EXPECT_EQ(ThemePalette::value(alias, mode), ThemePalette::value(target, mode));
        }
    }
}

#pragma once

#include "core/present/theme/AppearanceMode.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** Every named colour of the interface, in table order. */
enum class ThemeColor {
    Bg,
    GlassTint,
    GlassTintStrong,
    Surface,
    SurfaceMuted,
    SolidSurface,
    Border,
    BorderStrong,
    TextPrimary,
    TextSecondary,
    TextTertiary,
    OnAccent,
    Success,
    SuccessDark,
    Danger,
    Warn,
    Info,
    AccentIndigo,
    AccentText,
    AccentSoft,
    PopoverTint,
    ChartAccent,
    ControlBorder,
};

/** One colour as 0-255 sRGB components and an alpha between 0 and 1. */
struct ThemeRgba
{
    int red = 0;
    int green = 0;
    int blue = 0;
    double alpha = 1.0;

    bool operator==(const ThemeRgba&) const = default;
};

/**
 * The interface's palette as plain values, so the exact components are testable without a display.
 * Aliases carry no components of their own: they resolve to the colour they name. The accent gradient
 * is two equal stops of `accentIndigo`, so it has no entry of its own.
 */
class ThemePalette
{
public:
    /** Every colour in table order. */
    static const QList<ThemeColor>& all();

    /** The colour's name ("bg", "glassTint", "successDark", ...). */
    static QString name(ThemeColor color);
    static std::optional<ThemeColor> fromName(const QString& name);

    /** The colour an alias names, or nothing for a colour with its own components. */
    static std::optional<ThemeColor> aliasTarget(ThemeColor color);

    /** The colour in one appearance; aliases are followed. */
    static ThemeRgba value(ThemeColor color, AppearanceMode mode);
    static ThemeRgba light(ThemeColor color) { return value(color, AppearanceMode::Light); }
    static ThemeRgba dark(ThemeColor color) { return value(color, AppearanceMode::Dark); }
};

} // namespace velmora

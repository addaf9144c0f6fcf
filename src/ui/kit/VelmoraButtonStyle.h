#pragma once

#include "core/present/theme/ThemePalette.h"

#include <optional>

namespace velmora {

/** What a text button shows in one state; colours are roles, resolved when painted. */
struct ButtonLook
{
    bool accentFill = false; // the accent gradient instead of `fill`
    ThemeColor fill = ThemeColor::Surface;
    ThemeColor label = ThemeColor::TextPrimary;
    ThemeColor edge = ThemeColor::BorderStrong;
    double opacity = 1.0;

    bool operator==(const ButtonLook&) const = default;
};

/** What the round icon button shows in one state. */
struct IconButtonLook
{
    ThemeColor symbol = ThemeColor::TextSecondary;
    ThemeColor fill = ThemeColor::SurfaceMuted;
    bool focusRing = false; // 2 px `info`, inside the circle

    bool operator==(const IconButtonLook&) const = default;
};

/** What a navigation row shows: selection takes precedence over hover. */
struct NavigationLook
{
    ThemeColor content = ThemeColor::TextSecondary;
    std::optional<ThemeColor> fill;
    bool bar = false;

    bool operator==(const NavigationLook&) const = default;
};

/** The state-to-colour rules of the kit's buttons and navigation rows, kept apart from painting. */
class VelmoraButtonStyle
{
public:
    static ButtonLook look(bool primary, bool enabled, bool hovered, bool pressed);
    static IconButtonLook iconLook(bool enabled, bool hovered, bool focused);
    static NavigationLook navigationLook(bool selected, bool hovered);
};

} // namespace velmora

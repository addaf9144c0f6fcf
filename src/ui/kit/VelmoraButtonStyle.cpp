/*
 * Maps the interaction state of buttons and navigation rows to colour roles and flags, as pure
 * functions that start from the defaults of the look structs and override what the state changes.
 */
#include "ui/kit/VelmoraButtonStyle.h"

namespace velmora {

ButtonLook VelmoraButtonStyle::look(bool primary, bool enabled, bool hovered, bool pressed)
{
    ButtonLook look;
    if (!enabled) {
        // A disabled primary button looks like a disabled secondary one and ignores hover and press.
        look.label = ThemeColor::TextTertiary;
        // Fill, edge and opacity keep their struct defaults, which match an enabled secondary
        // button at rest.
        return look;
    }
    look.label = primary ? ThemeColor::OnAccent : ThemeColor::TextPrimary;
    look.accentFill = primary;
    // Hover changes the fill of a secondary button only; a primary one shows it through the edge.
    look.fill = primary ? ThemeColor::AccentIndigo : (hovered ? ThemeColor::SurfaceMuted : ThemeColor::Surface);
    look.edge = hovered ? ThemeColor::AccentText : ThemeColor::BorderStrong;
    look.opacity = pressed ? 0.75 : 1.0;
    return look;
}

IconButtonLook VelmoraButtonStyle::iconLook(bool enabled, bool hovered, bool focused)
{
    IconButtonLook look;
    if (!enabled) {
        look.symbol = ThemeColor::TextTertiary;
    } else {
        look.symbol = hovered ? ThemeColor::AccentText : ThemeColor::TextSecondary;
    }
    look.fill = hovered && enabled ? ThemeColor::Surface : ThemeColor::SurfaceMuted;
    // Set even when disabled, so the caller decides whether a disabled button can hold focus.
    look.focusRing = focused;
    return look;
}

NavigationLook VelmoraButtonStyle::navigationLook(bool selected, bool hovered)
{
    NavigationLook look;
    if (selected) {
        look.content = ThemeColor::AccentText;
        look.fill = ThemeColor::AccentSoft;
        look.bar = true;
    } else if (hovered) {
        // Content keeps its default role here; with neither state, `fill` stays unset.
        look.fill = ThemeColor::SurfaceMuted;
    }
    return look;
}

} // namespace velmora

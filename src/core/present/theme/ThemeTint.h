#pragma once

#include "core/present/theme/ThemePalette.h"

namespace velmora {

/** A palette colour and the opacity it is painted at: what pure models hand to views instead of a QColor. */
struct ThemeTint
{
    ThemeColor color = ThemeColor::TextPrimary;
    double opacity = 1.0;

    bool operator==(const ThemeTint&) const = default;
};

} // namespace velmora

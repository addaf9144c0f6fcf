#include "core/present/theme/ThemePalette.h"

#include <array>

namespace velmora {

namespace {

struct Entry
{
    ThemeColor color;
    const char* name;
    ThemeRgba light;
    ThemeRgba dark;
    std::optional<ThemeColor> aliasOf;
};

constexpr ThemeRgba kWhite{255, 255, 255, 1.0};

const std::array<Entry, 23>& table()
{
    static const std::array<Entry, 23> entries{{
        {ThemeColor::Bg, "bg", {245, 245, 247}, {24, 24, 27}, {}},
        {ThemeColor::GlassTint, "glassTint", {255, 255, 255, 0.55}, {32, 32, 35, 0.55}, {}},
        {ThemeColor::GlassTintStrong, "glassTintStrong", {235, 235, 239, 0.75}, {65, 65, 70, 0.55}, {}},
        {ThemeColor::Surface, "surface", {255, 255, 255}, {38, 38, 42}, {}},
        {ThemeColor::SurfaceMuted, "surfaceMuted", {241, 241, 244}, {46, 46, 51}, {}},
        {ThemeColor::SolidSurface, "solidSurface", {255, 255, 255}, {32, 32, 36}, {}},
        {ThemeColor::Border, "border", {28, 28, 35, 0.09}, {255, 255, 255, 0.10}, {}},
        {ThemeColor::BorderStrong, "borderStrong", {28, 28, 35, 0.20}, {255, 255, 255, 0.23}, {}},
        // textPrimary stands for the desktop's label colour: near-black in light, near-white in dark, both at
        // 85 % so it sits on every surface the way a system label does.
        {ThemeColor::TextPrimary, "textPrimary", {0, 0, 0, 0.85}, {255, 255, 255, 0.85}, {}},
        {ThemeColor::TextSecondary, "textSecondary", {91, 91, 101}, {186, 186, 195}, {}},
        {ThemeColor::TextTertiary, "textTertiary", {111, 111, 121}, {157, 157, 168}, {}},
        {ThemeColor::OnAccent, "onAccent", kWhite, kWhite, {}},
        {ThemeColor::Success, "success", {38, 119, 82}, {102, 196, 148}, {}},
        {ThemeColor::SuccessDark, "successDark", {}, {}, ThemeColor::Success},
        {ThemeColor::Danger, "danger", {185, 58, 66}, {244, 132, 139}, {}},
        {ThemeColor::Warn, "warn", {151, 98, 27}, {224, 179, 100}, {}},
        {ThemeColor::Info, "info", {65, 100, 195}, {139, 164, 245}, {}},
        {ThemeColor::AccentIndigo, "accentIndigo", {65, 94, 196}, {65, 94, 196}, {}},
        {ThemeColor::AccentText, "accentText", {57, 83, 177}, {161, 181, 255}, {}},
        {ThemeColor::AccentSoft, "accentSoft", {231, 235, 249}, {49, 57, 83}, {}},
        {ThemeColor::PopoverTint, "popoverTint", {}, {}, ThemeColor::GlassTint},
        {ThemeColor::ChartAccent, "chartAccent", {}, {}, ThemeColor::Info},
        // The edge of a control that holds a value (an off switch's track, a check box, a segmented picker,
        // a text field): at least 3:1 against every surface it sits on, where the hairline borders are
        // about 1.2:1 and a control would vanish into its card.
        {ThemeColor::ControlBorder, "controlBorder", {122, 122, 131}, {140, 140, 150}, {}},
    }};
    return entries;
}

const Entry& entry(ThemeColor color)
{
    for (const Entry& e : table()) {
        if (e.color == color) {
            return e;
        }
    }
    return table().front();
}

} // namespace

const QList<ThemeColor>& ThemePalette::all()
{
    static const QList<ThemeColor> colors = [] {
        QList<ThemeColor> list;
        for (const Entry& e : table()) {
            list.append(e.color);
        }
        return list;
    }();
    return colors;
}

QString ThemePalette::name(ThemeColor color)
{
    return QString::fromLatin1(entry(color).name);
}

std::optional<ThemeColor> ThemePalette::fromName(const QString& name)
{
    for (const Entry& e : table()) {
        if (name == QLatin1String(e.name)) {
            return e.color;
        }
    }
    return std::nullopt;
}

std::optional<ThemeColor> ThemePalette::aliasTarget(ThemeColor color)
{
    return entry(color).aliasOf;
}

ThemeRgba ThemePalette::value(ThemeColor color, AppearanceMode mode)
{
    const Entry* e = &entry(color);
    if (e->aliasOf) {
        e = &entry(*e->aliasOf);
    }
    return mode == AppearanceMode::Dark ? e->dark : e->light;
}

} // namespace velmora

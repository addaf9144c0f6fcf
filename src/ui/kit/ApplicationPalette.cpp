/*
 * Builds a full QPalette from the theme's colours and sets it on the application, at construction
 * and again whenever the appearance source reports a change. build() depends only on the mode: it
 * looks up the theme colours, flattens translucent ones onto the surface beneath them and fills
 * the roles group by group. apply() puts the result in place and does nothing unless a
 * QApplication exists.
 */
#include "ui/kit/ApplicationPalette.h"

#include "core/present/theme/AppearanceSource.h"
#include "ui/kit/VelmoraTheme.h"

#include <QApplication>

namespace velmora {

namespace {

// Translucent theme colours meet opaque palette roles: lay them on the window background first.
QColor over(const QColor& background, const QColor& color)
{
    // Plain alpha blending per channel: white at alpha 0.25 over black gives 1 × 0.25 + 0 × 0.75 =
    // 0.25. The result is opaque and the background's own alpha is ignored, so the background
    // passed in has to be opaque.
    const qreal a = color.alphaF();
    return QColor::fromRgbF(static_cast<float>(color.redF() * a + background.redF() * (1 - a)),
                            static_cast<float>(color.greenF() * a + background.greenF() * (1 - a)),
                            static_cast<float>(color.blueF() * a + background.blueF() * (1 - a)));
}

} // namespace

ApplicationPalette::ApplicationPalette(AppearanceSource& source, QObject* parent)
    : QObject(parent)
{
    connect(&source, &AppearanceSource::changed, this, &ApplicationPalette::apply);
    apply(source.mode());
}

QPalette ApplicationPalette::build(AppearanceMode mode)
{
    auto role = [mode](ThemeColor color) { return VelmoraTheme::color(color, mode); };
    const QColor window = role(ThemeColor::Bg);
    const QColor text = over(window, role(ThemeColor::TextPrimary));
    const QColor secondary = over(window, role(ThemeColor::TextSecondary));
    const QColor tertiary = over(window, role(ThemeColor::TextTertiary));
    const QColor base = over(window, role(ThemeColor::SolidSurface));
    // Laid on `base`, not on the window, because alternate rows sit among Base rows; `base`
    // therefore has to be computed first.
    const QColor muted = over(base, role(ThemeColor::SurfaceMuted));
    const QColor border = over(window, role(ThemeColor::Border));
    const QColor borderStrong = over(window, role(ThemeColor::BorderStrong));
    const QColor accent = role(ThemeColor::AccentIndigo);
    const QColor onAccent = role(ThemeColor::OnAccent);

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled widgets differ in their text and highlight colours only; the surfaces stay the
        // same in all three groups.
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? tertiary : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, muted);
        palette.setColor(group, QPalette::Text, disabled ? tertiary : text);
        palette.setColor(group, QPalette::PlaceholderText, tertiary);
        palette.setColor(group, QPalette::Button, muted);
        palette.setColor(group, QPalette::ButtonText, disabled ? tertiary : text);
        palette.setColor(group, QPalette::BrightText, onAccent);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, disabled ? borderStrong : accent);
        palette.setColor(group, QPalette::HighlightedText, onAccent);
        palette.setColor(group, QPalette::Link, over(window, role(ThemeColor::Info)));
        palette.setColor(group, QPalette::LinkVisited, over(window, role(ThemeColor::AccentText)));
        // The bevel roles the styles draw frames, scroll bars and separators with.
        palette.setColor(group, QPalette::Light, mode == AppearanceMode::Dark ? borderStrong : base);
        palette.setColor(group, QPalette::Midlight, border);
        palette.setColor(group, QPalette::Mid, borderStrong);
        palette.setColor(group, QPalette::Dark, secondary);
        palette.setColor(group, QPalette::Shadow, mode == AppearanceMode::Dark ? QColor(0, 0, 0) : secondary);
    }
    return palette;
}

void ApplicationPalette::apply(AppearanceMode mode)
{
    // The cast also turns away a plain QCoreApplication or QGuiApplication, which has no widget
    // palette to set.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    // Set before the palette, because setPalette() can notify listeners before it returns, and
    // they should already find the property in place.
    qApp->setProperty(AppearanceSource::themePaletteProperty, true);
    QApplication::setPalette(build(mode));
}

} // namespace velmora

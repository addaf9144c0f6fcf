#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/kit/VelmoraFont.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>

#include <optional>

class QWidget;

namespace velmora {

class AppearanceSource;

/**
 * The interface's colours and fonts. Colours are resolved each time they are asked for (call them from
 * paintEvent), in the appearance of the widget being painted: a widget or one of its parents may force
 * light or dark, else the installed appearance decides. Opacity is applied by callers with
 * `withOpacity`, which multiplies the colour's own alpha.
 */
class VelmoraTheme
{
public:
    /**
     * Installs the application's appearance (null removes it); every widget repaints when it changes.
     * Until one is installed the palette's lightness decides.
     */
    static void setAppearance(AppearanceSource* appearance);

    /** Forces a widget and its children into one appearance; nothing follows the application again. */
    static void forceAppearance(QWidget* widget, std::optional<AppearanceMode> mode);
    static AppearanceMode mode(const QWidget* context = nullptr);

    static QColor color(ThemeColor role, AppearanceMode mode);
    static QColor color(ThemeColor role, const QWidget* context = nullptr);
    static QColor toColor(const ThemeRgba& rgba);
    static QColor withOpacity(QColor color, qreal opacity);

    static QColor bg(const QWidget* c = nullptr) { return color(ThemeColor::Bg, c); }
    static QColor glassTint(const QWidget* c = nullptr) { return color(ThemeColor::GlassTint, c); }
    static QColor glassTintStrong(const QWidget* c = nullptr) { return color(ThemeColor::GlassTintStrong, c); }
    static QColor surface(const QWidget* c = nullptr) { return color(ThemeColor::Surface, c); }
    static QColor surfaceMuted(const QWidget* c = nullptr) { return color(ThemeColor::SurfaceMuted, c); }
    static QColor solidSurface(const QWidget* c = nullptr) { return color(ThemeColor::SolidSurface, c); }
    static QColor border(const QWidget* c = nullptr) { return color(ThemeColor::Border, c); }
    static QColor borderStrong(const QWidget* c = nullptr) { return color(ThemeColor::BorderStrong, c); }
    static QColor textPrimary(const QWidget* c = nullptr) { return color(ThemeColor::TextPrimary, c); }
    static QColor textSecondary(const QWidget* c = nullptr) { return color(ThemeColor::TextSecondary, c); }
    static QColor textTertiary(const QWidget* c = nullptr) { return color(ThemeColor::TextTertiary, c); }
    static QColor onAccent(const QWidget* c = nullptr) { return color(ThemeColor::OnAccent, c); }
    static QColor success(const QWidget* c = nullptr) { return color(ThemeColor::Success, c); }
    static QColor successDark(const QWidget* c = nullptr) { return color(ThemeColor::SuccessDark, c); }
    static QColor danger(const QWidget* c = nullptr) { return color(ThemeColor::Danger, c); }
    static QColor warn(const QWidget* c = nullptr) { return color(ThemeColor::Warn, c); }
    static QColor info(const QWidget* c = nullptr) { return color(ThemeColor::Info, c); }
    static QColor accentIndigo(const QWidget* c = nullptr) { return color(ThemeColor::AccentIndigo, c); }
    static QColor accentText(const QWidget* c = nullptr) { return color(ThemeColor::AccentText, c); }
    static QColor accentSoft(const QWidget* c = nullptr) { return color(ThemeColor::AccentSoft, c); }
    static QColor popoverTint(const QWidget* c = nullptr) { return color(ThemeColor::PopoverTint, c); }
    static QColor chartAccent(const QWidget* c = nullptr) { return color(ThemeColor::ChartAccent, c); }
    static QColor controlBorder(const QWidget* c = nullptr) { return color(ThemeColor::ControlBorder, c); }

    /** The primary button's fill: two equal `accentIndigo` stops, top-leading to bottom-trailing. */
    static QLinearGradient accentGradient(const QRectF& rect);

    /** The translucent neutral fill standing in for the ultra-thin material (no blur on this platform). */
    static QColor material(const QWidget* context = nullptr);

    static QFont ui(qreal size, FontWeight weight = FontWeight::Regular);
    static QFont mono(qreal size, FontWeight weight = FontWeight::Regular);
    static QFont icon(qreal size, FontWeight weight = FontWeight::Regular);
};

} // namespace velmora

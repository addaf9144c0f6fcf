/*
 * Resolves a colour in two steps: mode() settles on light or dark for the given widget, then
 * ThemePalette supplies the role's value for that mode. No resolved colour is stored here, so a
 * change of appearance takes effect through repainting alone, started by setAppearance(),
 * forceAppearance() or the source's changed signal. The installed source and its connection are
 * shared by the whole process. Fonts are passed on to velmoraFont() with the matching design.
 */
#include "ui/kit/VelmoraTheme.h"

#include "core/present/theme/AppearanceSource.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

// Read first when resolving a colour, walking up from the painted widget.
constexpr char kForcedAppearanceProperty[] = "velmoraAppearance";

// Does not own the source: once that is destroyed the pointer reads null and mode() falls back to
// the palette.
QPointer<AppearanceSource>& installed()
{
    static QPointer<AppearanceSource> appearance;
    return appearance;
}

QMetaObject::Connection& repaintConnection()
{
    static QMetaObject::Connection connection;
    return connection;
}

void repaintAllWidgets()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        widget->update();
    }
}

void connectRepaint(AppearanceSource* appearance)
{
    // Dropped first so that installing a second source does not leave the first one triggering
    // repaints; on the initial, empty connection this does nothing.
    QObject::disconnect(repaintConnection());
    repaintConnection() =
        QObject::connect(appearance, &AppearanceSource::changed, appearance, [] { repaintAllWidgets(); });
}

} // namespace

void VelmoraTheme::setAppearance(AppearanceSource* appearance)
{
    installed() = appearance;
    if (appearance != nullptr) {
        connectRepaint(appearance);
    }
    repaintAllWidgets();
}

void VelmoraTheme::forceAppearance(QWidget* widget, std::optional<AppearanceMode> mode)
{
    if (mode) {
        widget->setProperty(kForcedAppearanceProperty,
                            *mode == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    } else {
        // Setting an invalid variant removes a dynamic property, so mode() walks past this widget
        // again.
        widget->setProperty(kForcedAppearanceProperty, QVariant());
    }
    widget->update();
    // Descendants at any depth resolve through their parents, so their colours may have changed
    // too.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->update();
    }
}

AppearanceMode VelmoraTheme::mode(const QWidget* context)
{
    // The nearest forced value wins: a light panel in a dark window stays light. parentWidget()
    // also leads from a dialog to its owner, so a dialog inherits the owner's forced appearance.
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        const QVariant forced = w->property(kForcedAppearanceProperty);
        if (forced.isValid()) {
            return forced.toString() == QLatin1String("dark") ? AppearanceMode::Dark : AppearanceMode::Light;
        }
    }
    if (const AppearanceSource* appearance = installed().data()) {
        return appearance->mode();
    }
    // Nothing installed yet: the palette's lightness, which widgets already repaint for when it changes.
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? AppearanceMode::Dark
                                                                               : AppearanceMode::Light;
}

QColor VelmoraTheme::toColor(const ThemeRgba& rgba)
{
    QColor color(rgba.red, rgba.green, rgba.blue);
    color.setAlphaF(static_cast<float>(rgba.alpha));
    return color;
}

QColor VelmoraTheme::color(ThemeColor role, AppearanceMode mode)
{
    return toColor(ThemePalette::value(role, mode));
}

QColor VelmoraTheme::color(ThemeColor role, const QWidget* context)
{
    return color(role, mode(context));
}

QColor VelmoraTheme::withOpacity(QColor color, qreal opacity)
{
    // Multiplies rather than replaces: a colour with alpha 0.5 at opacity 0.7 ends at 0.35.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QLinearGradient VelmoraTheme::accentGradient(const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    // Always the light value: no widget is passed in, so the fill is the same in both appearances.
    const QColor indigo = color(ThemeColor::AccentIndigo, AppearanceMode::Light);
    gradient.setColorAt(0.0, indigo);
    gradient.setColorAt(1.0, indigo);
    return gradient;
}

QColor VelmoraTheme::material(const QWidget* context)
{
    // A neutral veil close to what a blurred desktop behind a window averages to.
    return mode(context) == AppearanceMode::Dark ? QColor(30, 30, 33, 184) : QColor(246, 246, 248, 184);
}

QFont VelmoraTheme::ui(qreal size, FontWeight weight)
{
    return velmoraFont(size, weight, FontDesign::Ui);
}

QFont VelmoraTheme::mono(qreal size, FontWeight weight)
{
    return velmoraFont(size, weight, FontDesign::Mono);
}

QFont VelmoraTheme::icon(qreal size, FontWeight weight)
{
    return velmoraFont(size, weight, FontDesign::Icon);
}

} // namespace velmora

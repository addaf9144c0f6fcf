#include "platform/linux/DesktopAppearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

namespace velmora {

namespace {
Q_LOGGING_CATEGORY(appearanceLog, "com.velmora.Appearance")

// qGuiApp is a plain cast: undefined under a QCoreApplication (services and tests run without a GUI).
QGuiApplication* guiApp()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent)
    : Appearance(parent)
{
    // Qt 6.4 has no colour-scheme hint; a palette change is the only signal the platform theme gives.
    if (QGuiApplication* app = guiApp()) {
        m_paletteMode = fromPalette(QGuiApplication::palette());
        app->installEventFilter(this);
    }
    reevaluate();
}

void DesktopAppearance::setOverride(std::optional<AppearanceMode> mode)
{
    m_override = mode;
    reevaluate();
}

void DesktopAppearance::setDesktopPreference(std::optional<AppearanceMode> mode)
{
    m_desktop = mode;
    reevaluate();
}

AppearanceMode DesktopAppearance::fromPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? AppearanceMode::Dark : AppearanceMode::Light;
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // Once the application sets its palette from the theme, a palette change is that palette, not the
    // desktop's: reading it would make the first mode chosen the only one ever chosen.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && !watched->property(themePaletteProperty).toBool()) {
        m_paletteMode = fromPalette(QGuiApplication::palette());
        reevaluate();
    }
    return Appearance::eventFilter(watched, event);
}

void DesktopAppearance::reevaluate()
{
    AppearanceMode next = AppearanceMode::Light;
    if (m_override) {
        next = *m_override;
    } else if (m_desktop) {
        next = *m_desktop;
    } else if (m_paletteMode) {
        next = *m_paletteMode;
    }
    if (next == m_mode) {
        return;
    }
    m_mode = next;
    qCDebug(appearanceLog) << "appearance is now" << (next == AppearanceMode::Dark ? "dark" : "light");
    emit changed(next);
}

} // namespace velmora

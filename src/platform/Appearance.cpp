/*
 * Settles on light or dark from three inputs and signals only a real change. The setters and the
 * palette event filter all end in reevaluate(), which alone picks the mode and emits. A palette
 * change therefore alters nothing while an override or desktop preference is set.
 */
#include "platform/Appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

namespace velmora {

namespace {
Q_LOGGING_CATEGORY(lcAppearance, "com.velmora.Appearance")

// qGuiApp is a plain cast: undefined under a QCoreApplication (services and tests run without a GUI).
QGuiApplication* guiApp()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

Appearance::Appearance(QObject* parent)
    : QObject(parent)
{
    // Qt 6.4 has no colour-scheme hint; a palette change is the only signal the platform theme gives.
    if (QGuiApplication* app = guiApp()) {
        app->installEventFilter(this);
    }
    reevaluate();
}

// An empty `mode` withdraws the override, so the desktop preference or the palette decides again.
void Appearance::setOverride(std::optional<AppearanceMode> mode)
{
    m_override = mode;
    reevaluate();
}

void Appearance::setDesktopPreference(std::optional<AppearanceMode> mode)
{
    m_desktop = mode;
    reevaluate();
}

AppearanceMode Appearance::fromPalette(const QPalette& palette)
{
    // A window lightness of 0.49 gives Dark, exactly 0.5 gives Light.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? AppearanceMode::Dark : AppearanceMode::Light;
}

std::optional<AppearanceMode> Appearance::fromPortalColorScheme(uint value)
{
    switch (value) {
    case 1:
        return AppearanceMode::Dark;
    case 2:
        return AppearanceMode::Light;
    default:
        return std::nullopt;
    }
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object also sees events bound for other objects, hence the check
    // on `watched`.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        reevaluate();
    }
    return QObject::eventFilter(watched, event);
}

void Appearance::reevaluate()
{
    AppearanceMode next = AppearanceMode::Light;
    if (m_override) {
        next = *m_override;
    } else if (m_desktop) {
        next = *m_desktop;
    } else if (guiApp() != nullptr) {
        next = fromPalette(QGuiApplication::palette());
    }
    if (next == m_mode) {
        return;
    }
    // Stored before emitting, so a slot that re-enters reevaluate() compares against the new mode.
    m_mode = next;
    qCDebug(lcAppearance) << "appearance is now" << (next == AppearanceMode::Dark ? "dark" : "light");
    emit changed(next);
}

} // namespace velmora

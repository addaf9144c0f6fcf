#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QObject>

#include <optional>

class QPalette;

namespace velmora {

/**
 * Decides whether the interface is light or dark: a programmatic override first (tests, a user choice),
 * then the desktop's colour-scheme preference, else the lightness of the application palette. Emits
 * `changed` whenever the outcome changes, so open windows repaint with the other colours.
 */
class Appearance : public QObject
{
    Q_OBJECT

public:
    explicit Appearance(QObject* parent = nullptr);

    AppearanceMode mode() const { return m_mode; }

    std::optional<AppearanceMode> overrideMode() const { return m_override; }
    void setOverride(std::optional<AppearanceMode> mode);

    /** The desktop's preference; nothing when the desktop states none. Fed by the portal watcher. */
    std::optional<AppearanceMode> desktopPreference() const { return m_desktop; }
    void setDesktopPreference(std::optional<AppearanceMode> mode);

    /** Dark when the palette's window colour is darker than mid-grey. */
    static AppearanceMode fromPalette(const QPalette& palette);
    /** The portal's color-scheme value: 1 prefers dark, 2 prefers light, anything else states nothing. */
    static std::optional<AppearanceMode> fromPortalColorScheme(uint value);

signals:
    void changed(velmora::AppearanceMode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reevaluate();

    std::optional<AppearanceMode> m_override;
    std::optional<AppearanceMode> m_desktop;
    AppearanceMode m_mode = AppearanceMode::Light;
};

} // namespace velmora

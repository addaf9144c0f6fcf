#pragma once

#include "platform/Appearance.h"

class QPalette;

namespace velmora {

/**
 * The appearance on a Linux desktop: the override, then the preference the portal watcher feeds in,
 * else the lightness of the application palette, re-read whenever the palette changes.
 */
class DesktopAppearance final : public Appearance
{
    Q_OBJECT

public:
    explicit DesktopAppearance(QObject* parent = nullptr);

    AppearanceMode mode() const override { return m_mode; }

    std::optional<AppearanceMode> overrideMode() const override { return m_override; }
    void setOverride(std::optional<AppearanceMode> mode) override;

    std::optional<AppearanceMode> desktopPreference() const override { return m_desktop; }
    void setDesktopPreference(std::optional<AppearanceMode> mode) override;

    /** Dark when the palette's window colour is darker than mid-grey. */
    static AppearanceMode fromPalette(const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reevaluate();

    std::optional<AppearanceMode> m_override;
    std::optional<AppearanceMode> m_desktop;
    std::optional<AppearanceMode> m_paletteMode;
    AppearanceMode m_mode = AppearanceMode::Light;
};

} // namespace velmora

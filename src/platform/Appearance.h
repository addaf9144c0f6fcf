#pragma once

#include "core/present/theme/AppearanceSource.h"

#include <optional>

namespace velmora {

/**
 * Decides whether the interface is light or dark: a programmatic override first (tests, a user choice),
 * then the desktop's colour-scheme preference, else what the desktop's own colours suggest. Emits
 * `changed` whenever the outcome changes, so open windows repaint with the other colours.
 */
class Appearance : public AppearanceSource
{
    Q_OBJECT

public:
    using AppearanceSource::AppearanceSource;

    virtual std::optional<AppearanceMode> overrideMode() const = 0;
    virtual void setOverride(std::optional<AppearanceMode> mode) = 0;

    /** The desktop's stated preference; nothing when it states none. */
    virtual std::optional<AppearanceMode> desktopPreference() const = 0;
    virtual void setDesktopPreference(std::optional<AppearanceMode> mode) = 0;
};

} // namespace velmora

#pragma once

#include "core/present/theme/AppearanceMode.h"

#include <QObject>

namespace velmora {

/** What the theme reads to colour the interface: the current mode, and a signal when it changes. */
class AppearanceSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /** Set on the application while its palette is made from the theme, not taken from the desktop. */
    static constexpr const char* themePaletteProperty = "velmoraThemePalette";

    virtual AppearanceMode mode() const = 0;

signals:
    void changed(velmora::AppearanceMode mode);
};

} // namespace velmora

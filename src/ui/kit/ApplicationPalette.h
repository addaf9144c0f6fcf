#pragma once

#include "core/present/theme/AppearanceMode.h"

#include <QObject>
#include <QPalette>

namespace velmora {

class AppearanceSource;

/**
 * Keeps the application's palette in step with the theme, so the standard widgets (labels, buttons, line
 * edits, menus, scroll bars, dialogs) draw in the same light or dark as the kit's own widgets, whatever
 * palette the desktop's Qt theme would have given them.
 */
class ApplicationPalette : public QObject
{
    Q_OBJECT

public:
    /** Sets the palette for the source's mode now and again on each change. */
    explicit ApplicationPalette(AppearanceSource& source, QObject* parent = nullptr);

    /** Every role of the three colour groups, made from the theme's colours for `mode`. */
    static QPalette build(AppearanceMode mode);

private:
    void apply(AppearanceMode mode);
};

} // namespace velmora

#pragma once

#include "core/present/theme/ThemePalette.h"
#include "ui/kit/VelmoraFont.h"

#include <QString>

#include <functional>

class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace velmora {

class VelmoraLabel;

/** The small pieces the detail sheets share: texts, symbols, rules, bars and stat blocks. */
class DetailParts
{
public:
    static VelmoraLabel* label(const QString& text, qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular,
                               bool mono = false);
    /** An upper-cased caption (11 semibold, tracking 0.5, `textTertiary`). */
    static VelmoraLabel* caption(const QString& text);
    static QWidget* symbol(const QString& name, qreal size, ThemeColor role);
    /** A one-pixel `border` rule across the width, or upright of `length` pixels. */
    static QWidget* hairline(Qt::Orientation orientation = Qt::Horizontal, int length = 0);
    /** A widget painting the flat glass bar tinted `glassTint` behind its children. */
    static QWidget* glassBar();
    /** A caption over a value of 14.5: mono medium, or semibold. The value label is named `valueName`. */
    static QWidget* statRow(const QString& caption, const QString& value, bool mono, const QString& valueName);
    /**
     * An inspector's body: a frameless `inspectorScroll` without scroll bars around a see-through column
     * (margins 19, spacing 17) that `fill` populates before the column goes into the area.
     */
    static QScrollArea* scrolledBody(const std::function<void(QVBoxLayout*)>& fill);
    /** Removes and deletes every item of `layout`, widgets included. */
    static void clear(QLayout* layout);
    /**
     * Replaces what `layout` holds with what `fill` adds to it. A control that had the keyboard focus among the
     * old widgets (a switch pressed with Space, a row as the clock refreshes the card) hands it to its namesake
     * among the new: the one with its object name and its run (`runId` or `runPath`), else at its place among
     * those of its name.
     */
    static void rebuildKeepingFocus(QLayout* layout, const std::function<void()>& fill);
};

} // namespace velmora

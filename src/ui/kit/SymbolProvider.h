#pragma once

#include "ui/kit/VelmoraFont.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <utility>

class QPainter;
class QRectF;

namespace velmora {

/**
 * Marks a symbol name in code (`u"xmark"_sym`). The symbol coverage test collects every such literal in
 * the sources and fails on a name without a bundled icon, so write symbol names this way.
 */
inline QString operator""_sym(const char16_t* text, size_t length)
{
    return QString::fromUtf16(text, static_cast<qsizetype>(length));
}

/**
 * Maps the interface's symbol names to the bundled Tabler icons and paints them tinted in one colour.
 * The table lives in SymbolProvider.cpp: add a row there (and the SVG to icons/velmora_icons.qrc)
 * for a new name.
 */
class SymbolProvider
{
public:
    /** Every known symbol name with its icon file ("outline/x"), sorted by name. */
    static const QList<std::pair<QString, QString>>& table();

    static bool has(const QString& symbol);
    /** The Qt resource path of the symbol's SVG, or an empty text for an unknown name. */
    static QString resourcePath(const QString& symbol);

    /** The square side, in logical pixels, of a symbol drawn next to text of the given size. */
    static qreal boxSize(qreal textSize);

    /** The symbol rendered into a square image of `side` logical pixels, every pixel in `tint`. */
    static QImage render(const QString& symbol, qreal side, const QColor& tint, qreal devicePixelRatio = 1.0,
                         FontWeight weight = FontWeight::Regular);
    /** Paints the symbol centred in `rect` (a square of the smaller side); an unknown name paints nothing. */
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint,
                      FontWeight weight = FontWeight::Regular);

    /** Drops the renderings `paint` keeps for the next frames (when no window shows them for a while). */
    static void releaseCache();
    /** How many renderings are kept now. */
    static qsizetype cachedRenderings();
};

} // namespace velmora

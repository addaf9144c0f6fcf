#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace velmora {

/**
 * The surfaces of panels, rows, chips, bars and fields, painted from a paintEvent (antialiasing is
 * switched on here). There is no blur on this platform: the "material" is one translucent neutral fill
 * under the tint. Glass and solid surfaces stroke their border centred on the outline of `rect`, so a
 * widget painting its own surface passes its rect inset by half a pixel to keep the outer half;
 * `border` strokes wholly inside `rect`.
 */
class Surfaces
{
public:
    /** Material, then tint, in a rounded rectangle; then a 1 px border centred on its outline. */
    static void glass(QPainter& painter, const QRectF& rect, qreal radius, const QColor& tint, const QColor& border,
                      const QWidget* context);
    /** The glass treatment on a capsule (ends fully round). */
    static void glassCapsule(QPainter& painter, const QRectF& rect, const QColor& tint, const QColor& border,
                             const QWidget* context);
    /** An opaque `solidSurface` fill with a 1 px border centred on the outline. */
    static void solidSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& border,
                             const QWidget* context);
    /** A 1 px stroke lying wholly inside `rect`, with circular corners. No fill. */
    static void border(QPainter& painter, const QRectF& rect, const QColor& color, qreal radius);
    /**
     * The keyboard-focus mark: a 2 px stroke wholly inside `rect`, with circular corners. Controls draw it
     * in `VelmoraTheme::info`, or in `onAccent` over an accent fill, where info would vanish.
     */
    static void focusRing(QPainter& painter, const QRectF& rect, const QColor& color, qreal radius);
    /** Flat material and tint to the edges of `rect`: no shape, no border. */
    static void glassBar(QPainter& painter, const QRectF& rect, const QColor& tint, const QWidget* context);
    /** Draws nothing, whatever its arguments: this glow is meant to be invisible; callers keep the call. */
    static void glow(QPainter& painter, const QRectF& rect, const QColor& color, qreal radius, qreal y);

    /** `rect` inset by half a pixel, so a centred 1 px border stays inside the widget. */
    static QRectF reserveBorder(const QRectF& rect);

    /** Drops the rasterised glass shapes kept for the next frames (when no window shows them for a while). */
    static void releaseCache();
    /** How many rasterised shapes are kept now. */
    static qsizetype cachedShapes();
};

} // namespace velmora

#include "ui/kit/Surfaces.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

namespace {

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
    } else {
        path.addRoundedRect(rect, r, r);
    }
    return path;
}

QPen hairline(const QColor& color)
{
    QPen pen(color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A closed rectangular path leaves its first corner unjoined when stroked; drawRect joins all four.
void strokeOutline(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    painter.setPen(hairline(color));
    painter.setBrush(Qt::NoBrush);
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        painter.drawRect(rect);
    } else {
        painter.drawRoundedRect(rect, r, r);
    }
}

void paintGlassShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& tint, const QColor& border,
                     const QWidget* context)
{
    const QPainterPath path = roundedPath(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, VelmoraTheme::material(context));
    painter.fillPath(path, tint);
    strokeOutline(painter, rect, radius, border);
    painter.restore();
}

} // namespace

void Surfaces::glass(QPainter& painter, const QRectF& rect, qreal radius, const QColor& tint, const QColor& border,
                     const QWidget* context)
{
    paintGlassShape(painter, rect, radius, tint, border, context);
}

void Surfaces::glassCapsule(QPainter& painter, const QRectF& rect, const QColor& tint, const QColor& border,
                            const QWidget* context)
{
    paintGlassShape(painter, rect, std::min(rect.width(), rect.height()) / 2, tint, border, context);
}

void Surfaces::solidSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& border,
                            const QWidget* context)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedPath(rect, radius), VelmoraTheme::solidSurface(context));
    strokeOutline(painter, rect, radius, border);
    painter.restore();
}

void Surfaces::border(QPainter& painter, const QRectF& rect, const QColor& color, qreal radius)
{
    // An inner stroke: the outline moves in by half the line width, its corners with it.
    const QRectF inset = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeOutline(painter, inset, radius - 0.5, color);
    painter.restore();
}

void Surfaces::glassBar(QPainter& painter, const QRectF& rect, const QColor& tint, const QWidget* context)
{
    painter.fillRect(rect, VelmoraTheme::material(context));
    painter.fillRect(rect, tint);
}

void Surfaces::glow(QPainter& /*painter*/, const QRectF& /*rect*/, const QColor& /*color*/, qreal /*radius*/,
                    qreal /*y*/)
{
}

QRectF Surfaces::reserveBorder(const QRectF& rect)
{
    return rect.adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace velmora

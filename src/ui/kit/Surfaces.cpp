#include "ui/kit/Surfaces.h"

#include "ui/kit/VelmoraTheme.h"

#include <QCache>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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

void drawGlassShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& material, const QColor& tint,
                    const QColor& border)
{
    const QPainterPath path = roundedPath(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, material);
    painter.fillPath(path, tint);
    strokeOutline(painter, rect, radius, border);
    painter.restore();
}

// One glass shape as rasterised: its size, where it starts inside its first device pixel, the scale to
// device pixels and the colours resolved when it was painted (so another appearance is another entry).
struct GlassKey
{
    qreal width = 0;
    qreal height = 0;
    qreal radius = 0;
    qreal offsetX = 0;
    qreal offsetY = 0;
    qreal scale = 1;
    quint64 material = 0;
    quint64 tint = 0;
    quint64 border = 0;

    bool operator==(const GlassKey&) const = default;
};

size_t qHash(const GlassKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.offsetX, key.offsetY, key.scale, key.material,
                      key.tint, key.border);
}

struct GlassCache
{
    QMutex mutex;
    QCache<GlassKey, QImage> images{12 * 1024}; // KiB
};

GlassCache& glassCache()
{
    static GlassCache cache;
    return cache;
}

// Larger shapes (whole panels) are painted directly: they are few, and a resize would only churn the cache.
constexpr qint64 maxCachedPixels = 512 * 1024;

/**
 * Paints the shape from a cache of rasterised shapes when the painter only translates and scales evenly:
 * a list paints the same card on every row of every frame, and its antialiased fills and stroke cost
 * far more than a blit. Gives false where a blit would not give the same pixels.
 */
bool drawCachedGlassShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& material,
                          const QColor& tint, const QColor& border)
{
    // Group opacity and other composition modes differ from painting the three layers one by one.
    if (painter.opacity() < 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        return false;
    }
    const qreal scale = device.m11();
    // The border reaches half a pixel past the rect, its antialiasing one more.
    const QRectF reach = device.mapRect(rect.adjusted(-1.5, -1.5, 1.5, 1.5));
    const QPoint origin(static_cast<int>(std::floor(reach.left())), static_cast<int>(std::floor(reach.top())));
    const QSize pixels(static_cast<int>(std::ceil(reach.right())) - origin.x(),
                       static_cast<int>(std::ceil(reach.bottom())) - origin.y());
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > maxCachedPixels) {
        return false;
    }
    const QPointF start = device.map(rect.topLeft()) - QPointF(origin);
    const GlassKey key{rect.width(),
                       rect.height(),
                       radius,
                       start.x(),
                       start.y(),
                       scale,
                       static_cast<quint64>(material.rgba64()),
                       static_cast<quint64>(tint.rgba64()),
                       static_cast<quint64>(border.rgba64())};

    GlassCache& cache = glassCache();
    QImage image;
    {
        const QMutexLocker lock(&cache.mutex);
        if (const QImage* cached = cache.images.object(key)) {
            image = *cached;
        }
    }
    if (image.isNull()) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter shape(&image);
            shape.setTransform(QTransform(scale, 0, 0, scale, start.x(), start.y()));
            drawGlassShape(shape, QRectF(QPointF(0, 0), rect.size()), radius, material, tint, border);
        }
        image.setDevicePixelRatio(scale);
        const QMutexLocker lock(&cache.mutex);
        cache.images.insert(key, new QImage(image), static_cast<qsizetype>(image.sizeInBytes() / 1024 + 1));
    }
    painter.drawImage(device.inverted().map(QPointF(origin)), image);
    return true;
}

void paintGlassShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& tint, const QColor& border,
                     const QWidget* context)
{
    const QColor material = VelmoraTheme::material(context);
    if (!drawCachedGlassShape(painter, rect, radius, material, tint, border)) {
        drawGlassShape(painter, rect, radius, material, tint, border);
    }
}

} // namespace

void Surfaces::releaseCache()
{
    GlassCache& cache = glassCache();
    const QMutexLocker lock(&cache.mutex);
    cache.images.clear();
}

qsizetype Surfaces::cachedShapes()
{
    GlassCache& cache = glassCache();
    const QMutexLocker lock(&cache.mutex);
    return cache.images.count();
}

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

void Surfaces::focusRing(QPainter& painter, const QRectF& rect, const QColor& color, qreal radius)
{
    const QRectF inset = rect.adjusted(1, 1, -1, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2.0));
    const qreal r = std::max<qreal>(radius - 1, 0);
    painter.drawRoundedRect(inset, r, r);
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

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmora::test {

/** WCAG relative luminance of an opaque sRGB colour. */
inline double relativeLuminance(const QColor& color)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

/** WCAG contrast ratio, 1 to 21. */
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/** How well one side of a control's edge stands out, and what was compared. */
struct EdgeContrast
{
    double ratio = 0;
    QColor edge;
    QColor around;
    QString side;

    QString describe() const
    {
        return QStringLiteral("%1 edge %2 on %3: %4:1")
            .arg(side, edge.name(), around.name())
            .arg(ratio, 0, 'f', 2);
    }
};

/**
 * The weakest side of the boundary of `control` (a rectangle in `image`'s pixels): on each side, at its
 * middle, the pixel `gap` pixels outside is what surrounds the control, and the strongest of the `depth`
 * pixels just inside is its edge. A control whose outline, track or fill differs enough from its
 * surroundings scores well on all four sides.
 */
inline EdgeContrast weakestEdge(const QImage& image, const QRect& control, int gap = 3, int depth = 3)
{
    struct Side
    {
        QString name;
        QPoint outside;
        QPoint inward; // step from the boundary towards the inside
        QPoint first;  // the first pixel inside
    };
    const QPoint c = control.center();
    const Side sides[] = {
        {QStringLiteral("left"), {control.left() - gap, c.y()}, {1, 0}, {control.left(), c.y()}},
        {QStringLiteral("right"), {control.right() + gap, c.y()}, {-1, 0}, {control.right(), c.y()}},
        {QStringLiteral("top"), {c.x(), control.top() - gap}, {0, 1}, {c.x(), control.top()}},
        {QStringLiteral("bottom"), {c.x(), control.bottom() + gap}, {0, -1}, {c.x(), control.bottom()}},
    };
    EdgeContrast weakest{1e9, {}, {}, {}};
    for (const Side& side : sides) {
        if (!image.rect().contains(side.outside)) {
            continue;
        }
        const QColor around = image.pixelColor(side.outside);
        EdgeContrast best{0, {}, around, side.name};
        for (int i = 0; i < depth; ++i) {
            const QPoint at = side.first + side.inward * i;
            const QColor edge = image.pixelColor(at);
            const double ratio = contrastRatio(edge, around);
            if (ratio > best.ratio) {
                best = {ratio, edge, around, side.name};
            }
        }
        if (best.ratio < weakest.ratio) {
            weakest = best;
        }
    }
    return weakest;
}

/** `widget`'s rectangle in the pixels of `top`'s grab (device pixel ratio 1). */
inline QRect rectIn(const QWidget* widget, const QWidget* top, const QRect& local = {})
{
    const QRect r = local.isNull() ? widget->rect() : local;
    return QRect(widget->mapTo(top, r.topLeft()), r.size());
}

} // namespace velmora::test

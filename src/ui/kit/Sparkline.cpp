/*
 * Draws a list of numbers as a single unfilled line across the widget. The setters store values
 * and stroke and request a repaint; `paintEvent()` then has `path()` join the points computed for
 * the widget's rectangle.
 */
#include "ui/kit/Sparkline.h"

#include "core/present/charts/SparklineGeometry.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

Sparkline::Sparkline(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath Sparkline::path(const QList<double>& values, const QRectF& rect)
{
    const QList<QPointF> points = SparklineGeometry::points(values, rect);
    QPainterPath result;
    result.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        result.lineTo(points[i]);
    }
    return result;
}

void Sparkline::setValues(const QList<double>& values)
{
    // Setting equal values again costs no repaint.
    if (m_values == values) {
        return;
    }
    m_values = values;
    update();
}

void Sparkline::setStroke(ThemeColor color, qreal width, qreal opacity)
{
    m_strokeColor = color;
    m_strokeWidth = width;
    m_strokeOpacity = opacity;
    update();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme colour is looked up at each paint, so a repaint is enough to pick up a changed
    // one.
    QPen pen(VelmoraTheme::withOpacity(VelmoraTheme::color(m_strokeColor, this), m_strokeOpacity), m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half the pen inside the frame, so the extremes are not clipped away.
    const qreal inset = m_strokeWidth / 2;
    // A stroke 2 wide on a 60 by 20 widget gives the path a rectangle from (1, 1) to (59, 19).
    painter.drawPath(path(m_values, QRectF(rect()).adjusted(inset, inset, -inset, -inset)));
}

} // namespace velmora

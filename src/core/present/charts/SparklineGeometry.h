#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace velmora {

/** Places a series of numbers as a polyline in a rectangle: evenly spaced, scaled between the extremes. */
class SparklineGeometry
{
public:
    /**
     * The polyline's points, left to right. Fewer than two values give a flat line through the vertical
     * middle; the smallest value lies on the bottom edge, the largest on the top edge. The range is at
     * least 0.001, so equal values lie on the bottom edge instead of dividing by zero.
     */
    static QList<QPointF> points(const QList<double>& values, const QRectF& rect);
};

} // namespace velmora

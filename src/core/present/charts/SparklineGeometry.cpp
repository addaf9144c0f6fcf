/*
 * Scales a series into polyline points in one pass over the values, once their extremes are known.
 */
#include "core/present/charts/SparklineGeometry.h"

#include <algorithm>

namespace velmora {

QList<QPointF> SparklineGeometry::points(const QList<double>& values, const QRectF& rect)
{
    if (values.size() < 2) {
        const qreal middle = rect.center().y();
        return {QPointF(rect.left(), middle), QPointF(rect.right(), middle)};
    }
    const auto [lowIt, highIt] = std::minmax_element(values.cbegin(), values.cend());
    const double low = *lowIt;
    const double range = std::max(*highIt - low, 0.001);
    const double step = rect.width() / double(values.size() - 1);
    const double height = rect.height();

    QList<QPointF> result;
    result.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Qt's y axis grows downwards, so the height is flipped: 2, 4, 6 in a rectangle 10 high
        // give offsets 10, 5, 0 from the top.
        const double y = height - (values[i] - low) / range * height;
        result.append(QPointF(rect.left() + double(i) * step, rect.top() + y));
    }
    return result;
}

} // namespace velmora

/*
 * Checks the points of a sparkline drawn from a list of values inside a rectangle. Values are
 * spread evenly across the width and scaled between the smallest and largest, with y growing
 * downwards. Short lists and very small ranges have rules of their own.
 */
#include "core/present/charts/SparklineGeometry.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Lets the tables write points as plain number pairs.
QList<QPointF> pts(std::initializer_list<std::pair<double, double>> list)
{
    QList<QPointF> result;
    for (const auto& [x, y] : list) {
        result.append(QPointF(x, y));
    }
    return result;
}

} // namespace

TEST(SparklineGeometry, PointsTable)
{
    const QRectF frame(0, 0, 100, 20);
    const struct
    {
        const char* name;
        QList<double> values;
        QRectF rect;
        QList<QPointF> expected;
    } cases[] = {
        {"none: flat through the middle", {}, frame, pts({{0, 10}, {100, 10}})},
        {"one: flat through the middle", {42}, frame, pts({{0, 10}, {100, 10}})},
        {"equal values lie on the bottom edge", {3, 3, 3}, frame, pts({{0, 20}, {50, 20}, {100, 20}})},
        {"two values span the full width", {1, 2}, frame, pts({{0, 20}, {100, 0}})},
        {"largest on top, smallest at the bottom", {4, 0, 2, 8, 6}, frame,
         pts({{0, 10}, {25, 20}, {50, 15}, {75, 0}, {100, 5}})},
        {"an offset frame moves every point", {1, 3}, QRectF(10, 5, 40, 10), pts({{10, 15}, {50, 5}})},
        {"negative values scale the same way", {-2, -1}, frame, pts({{0, 20}, {100, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QPointF> actual = SparklineGeometry::points(c.values, c.rect);
        // Stops the test on a size mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(actual.size(), c.expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x(), c.expected[i].x(), 1e-9) << "point " << i;
            EXPECT_NEAR(actual[i].y(), c.expected[i].y(), 1e-9) << "point " << i;
        }
    }
}

TEST(SparklineGeometry, TinyRangeIsWidenedNotDividedByZero)
{
    // A spread below 0.001 is scaled against 0.001, so it stays near the bottom.
    const QList<QPointF> points = SparklineGeometry::points({1.0, 1.0005}, QRectF(0, 0, 10, 100));
    EXPECT_DOUBLE_EQ(points[0].y(), 100);
    // 0.0005 / 0.001 is half of the height, so y = 100 - 50 = 50; scaled by the real spread it
    // would be 0.
    EXPECT_NEAR(points[1].y(), 50, 1e-6);
}

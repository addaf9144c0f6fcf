/*
 * Checks a layout that puts two items side by side once its width reaches a breakpoint and stacks
 * them otherwise. Fake items take the place of cards: they record the rectangle they are given and
 * count how often their height is asked for, so a test drives the layout directly and reads the
 * outcome from the items, with no window shown. The fake height is an area divided by the width,
 * which lets the expected numbers be worked out by hand.
 */
#include "ui/dashboard/DashboardAdaptiveRow.h"

#include <QLayoutItem>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

/** An item whose height follows its width and which counts how often it is asked. */
class CountingItem : public QLayoutItem
{
public:
    CountingItem(int idealWidth, int area)
        : m_idealWidth(idealWidth)
        , m_area(area)
    {
    }

    int asked = 0;
    QRect placed;

    QSize sizeHint() const override { return {m_idealWidth, m_area / std::max(m_idealWidth, 1)}; }
    QSize minimumSize() const override { return {0, 0}; }
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool isEmpty() const override { return false; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The base method is const, so counting needs the cast; it is valid because Row creates
        // its items as non-const objects.
        ++const_cast<CountingItem*>(this)->asked;
        // Rounded up so that the area fits: 120000 over 348 gives 345, not 344. A width of zero or
        // less returns the whole area instead of dividing by zero.
        return width <= 0 ? m_area : (m_area + width - 1) / width;
    }
    void setGeometry(const QRect& rect) override { placed = rect; }
    QRect geometry() const override { return placed; }

private:
    int m_idealWidth;
    int m_area;
};

struct Row
{
    explicit Row(int items, double share = 0.66, int breakpoint = 1040)
        : layout(new DashboardAdaptiveRow(breakpoint, share, 19, &host))
    {
        for (int i = 0; i < items; ++i) {
            auto* item = new CountingItem(300 + 100 * i, 60000 * (i + 1));
            counting.append(item);
            layout->addItem(item);
        }
    }
    // Declared before layout because members are built in this order and the layout is constructed
    // with this widget's address.
    QWidget host;
    DashboardAdaptiveRow* layout;
    QList<CountingItem*> counting;
};

TEST(DashboardAdaptiveRow, Breakpoint_InclusiveAndSharesTheWidthAfterTheGap)
{
    Row row(2);
    row.layout->setGeometry(QRect(0, 0, 1040, 10));
    EXPECT_TRUE(row.layout->cache().isHorizontal);
    // 0.66 × (1040 − 19) = 673.86
    // Both are offered the taller one's height: 120000 / 348 → 345.
    EXPECT_EQ(row.counting[0]->placed, QRect(0, 0, 673, 345));
    EXPECT_EQ(row.counting[1]->placed, QRect(692, 0, 348, 345));
    EXPECT_EQ(row.layout->heightForWidth(1040), 345);

    row.layout->setGeometry(QRect(0, 0, 1039, 10));
    EXPECT_FALSE(row.layout->cache().isHorizontal);
    EXPECT_EQ(row.counting[0]->placed, QRect(0, 0, 1039, 58));
    EXPECT_EQ(row.counting[1]->placed, QRect(0, 77, 1039, 116));
    EXPECT_EQ(row.layout->heightForWidth(1039), 58 + 19 + 116);

    // (620 − 19) × 0.5 = 300.5, cut to 300, so the second item starts at 300 + 19 = 319.
    Row inner(2, 0.5, 620);
    inner.layout->setGeometry(QRect(0, 0, 620, 10));
    EXPECT_TRUE(inner.layout->cache().isHorizontal);
    EXPECT_EQ(inner.counting[0]->placed.width(), 300);
    EXPECT_EQ(inner.counting[1]->placed.left(), 319);
}

TEST(DashboardAdaptiveRow, Measurement_CachedPerWidthUntilInvalidated)
{
    Row row(2);
    // This call measures both items; the next two calls at the same width must reuse its result.
    row.layout->heightForWidth(1200);
    row.layout->setGeometry(QRect(0, 0, 1200, 10));
    row.layout->heightForWidth(1200);
    EXPECT_EQ(row.counting[0]->asked, 1);
    EXPECT_EQ(row.counting[1]->asked, 1);
    row.layout->heightForWidth(900);
    EXPECT_EQ(row.counting[0]->asked, 2);
    // The width stays at 900, so only the invalidation can cause the third measurement.
    row.layout->invalidate();
    row.layout->heightForWidth(900);
    EXPECT_EQ(row.counting[0]->asked, 3);
    EXPECT_EQ(row.layout->cache().width, 900);
}

TEST(DashboardAdaptiveRow, ItemCounts_OtherThanTwoStackAtAnyWidth)
{
    Row none(0);
    EXPECT_EQ(none.layout->heightForWidth(2000), 0);
    Row one(1);
    EXPECT_EQ(one.layout->heightForWidth(2000), 30);
    EXPECT_FALSE(one.layout->cache().isHorizontal);
    Row three(3);
    EXPECT_EQ(three.layout->heightForWidth(2000), 30 + 19 + 60 + 19 + 90);
    EXPECT_FALSE(three.layout->cache().isHorizontal);
}

TEST(DashboardAdaptiveRow, Shares_ClampedAndNeverNegative)
{
    // A share of 1.5 counts as 1: the first item takes 1100 − 19 = 1081 and leaves nothing.
    Row whole(2, 1.5);
    whole.layout->setGeometry(QRect(0, 0, 1100, 10));
    EXPECT_EQ(whole.counting[0]->placed.width(), 1081);
    EXPECT_EQ(whole.counting[1]->placed.width(), 0);

    // The gap alone is wider than the row, 10 − 19 = −9, and both widths must come out as 0.
    Row tiny(2, 0.66, 0);
    tiny.layout->setGeometry(QRect(0, 0, 10, 10));
    EXPECT_TRUE(tiny.layout->cache().isHorizontal);
    EXPECT_EQ(tiny.counting[0]->placed.width(), 0);
    EXPECT_EQ(tiny.counting[1]->placed.width(), 0);

    // Without a proposed width the row is as wide as its widest item.
    Row ideal(2);
    EXPECT_EQ(ideal.layout->sizeHint().width(), 400);
}

} // namespace
} // namespace velmora

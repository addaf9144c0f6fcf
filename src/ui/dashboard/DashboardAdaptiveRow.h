#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

namespace velmora {

/**
 * Two views side by side from a width on (the first getting `firstShare` of the width after the gap),
 * stacked below it; any other number of views always stacks. Heights follow the width, and the
 * measurements are kept until the width or the item count changes or the layout is invalidated, so
 * repeated passes at one width ask the items once.
 */
class DashboardAdaptiveRow : public QLayout
{
    Q_OBJECT

public:
    DashboardAdaptiveRow(int horizontalBreakpoint, double firstShare, int spacing = 19, QWidget* parent = nullptr);
    ~DashboardAdaptiveRow() override;

    /** The measurements of the last pass; `width` −1 means none. */
    struct Cache
    {
        int width = -1;
        QList<QSize> sizes;
        bool isHorizontal = false;
        QSize totalSize;
    };

    int horizontalBreakpoint() const { return m_breakpoint; }
    double firstShare() const { return m_firstShare; }
    int spacing() const override { return m_spacing; }
    const Cache& cache() const { return m_cache; }
    /** Measures for `width` unless the cache already holds that width and item count. */
    void updateCache(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    /** The items changed: forget the measurements. */
    void invalidate() override;

private:
    static int measuredHeight(QLayoutItem* item, int width);

    QList<QLayoutItem*> m_items;
    int m_breakpoint;
    double m_firstShare;
    int m_spacing;
    mutable Cache m_cache;
};

} // namespace velmora

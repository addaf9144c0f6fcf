/*
 * A Qt layout that puts exactly two items side by side once the width reaches a breakpoint and
 * stacks its items otherwise. updateCache does the measuring for one width; the size queries and
 * setGeometry both read its result, so the height reported and the placement follow the same
 * rules. Adding, taking or invalidating discards that result.
 */
#include "ui/dashboard/DashboardAdaptiveRow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmora {

DashboardAdaptiveRow::DashboardAdaptiveRow(int horizontalBreakpoint, double firstShare, int spacing, QWidget* parent)
    : QLayout(parent)
    , m_breakpoint(horizontalBreakpoint)
    , m_firstShare(firstShare)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout leaves their deletion to the subclass.
DashboardAdaptiveRow::~DashboardAdaptiveRow()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void DashboardAdaptiveRow::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* DashboardAdaptiveRow::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// Hands ownership of the item to the caller. Null for an index out of range is what ends loops
// such as the one in the destructor.
QLayoutItem* DashboardAdaptiveRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Wrapping content gets taller as it gets narrower, so its height is asked for the width it will
// really have.
int DashboardAdaptiveRow::measuredHeight(QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

void DashboardAdaptiveRow::updateCache(int width) const
{
    // The result is reused for the same width and item count; a change inside an item is noticed
    // through invalidate().
    if (m_cache.width == width && m_cache.sizes.size() == m_items.size()) {
        return;
    }
    m_cache.width = width;
    m_cache.sizes.clear();
    if (width >= m_breakpoint && m_items.size() == 2) {
        m_cache.isHorizontal = true;
        const int available = std::max(width - m_spacing, 0);
        const double share = std::clamp(m_firstShare, 0.0, 1.0);
        const int first = static_cast<int>(std::floor(share * available));
        // The second item takes the remainder, so rounding loses no pixel: width 1001, spacing 16
        // and share 0.5 leave 985, split into 492 and 493.
        const int widths[2] = {first, available - first};
        int tallest = 0;
        for (int i = 0; i < 2; ++i) {
            const int height = measuredHeight(m_items.at(i), widths[i]);
            m_cache.sizes.append(QSize(widths[i], height));
            tallest = std::max(tallest, height);
        }
        m_cache.totalSize = QSize(width, tallest);
        return;
    }
    m_cache.isHorizontal = false;
    int total = 0;
    for (QLayoutItem* item : m_items) {
        const int height = measuredHeight(item, width);
        m_cache.sizes.append(QSize(width, height));
        total += height;
    }
    if (m_items.size() >= 2) {
        // Spacing goes between items: heights 100, 50 and 80 with spacing 16 give 230 + 32 = 262.
        total += m_spacing * static_cast<int>(m_items.size() - 1);
    }
    m_cache.totalSize = QSize(width, total);
}

int DashboardAdaptiveRow::heightForWidth(int width) const
{
    updateCache(width);
    return m_cache.totalSize.height();
}

QSize DashboardAdaptiveRow::sizeHint() const
{
    // Without a proposed width the row is as wide as its widest item's ideal width.
    int width = 0;
    for (QLayoutItem* item : m_items) {
        width = std::max(width, item->sizeHint().width());
    }
    // May replace the result for the placed width; setGeometry then measures again.
    updateCache(width);
    return m_cache.totalSize;
}

QSize DashboardAdaptiveRow::minimumSize() const
{
    // Narrow offers stack the items, so no item's width is forced on the row.
    return {0, 0};
}

void DashboardAdaptiveRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    updateCache(rect.width());
    // Placing an item can invalidate this layout (its own layout asks for more room), so place from a copy.
    const Cache placed = m_cache;
    const QList<QLayoutItem*> items = m_items;
    if (placed.isHorizontal) {
        int x = rect.left();
        for (qsizetype i = 0; i < items.size() && i < placed.sizes.size(); ++i) {
            const QSize size = placed.sizes.at(i);
            // Both items get the height of the taller one, so their bottom edges line up.
            items.at(i)->setGeometry(QRect(x, rect.top(), size.width(), placed.totalSize.height()));
            x += size.width() + m_spacing;
        }
        return;
    }
    int y = rect.top();
    for (qsizetype i = 0; i < items.size() && i < placed.sizes.size(); ++i) {
        const QSize size = placed.sizes.at(i);
        items.at(i)->setGeometry(QRect(rect.left(), y, size.width(), size.height()));
        y += size.height() + m_spacing;
    }
}

void DashboardAdaptiveRow::invalidate()
{
    // Without this, an item that changed its height at an unchanged width would keep its old size,
    // as width and count still match.
    m_cache.width = -1;
    m_cache.sizes.clear();
    QLayout::invalidate();
}

} // namespace velmora

/*
 * Lays out and paints a fixed row of rounded day cells and shows the tooltip of the one under the
 * pointer. Colours and texts come from the subclass's cells(), while painting, hit testing and the
 * tooltip's area share the geometry of cellRect(). The entry at position i of cells() belongs to
 * cellRect(i).
 */
#include "ui/kit/DayHeatmapRow.h"

#include "core/present/charts/HeatmapCalendar.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace velmora {

DayHeatmapRow::DayHeatmapRow(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize DayHeatmapRow::sizeHint() const
{
    const int count = HeatmapCalendar::dayCount;
    // No spacing follows the last cell: 14 × 10 + 13 × 3 = 179 px.
    return {count * cellWidth + (count - 1) * cellSpacing, cellHeight};
}

QRect DayHeatmapRow::cellRect(int index) const
{
    // Centres the cells in a taller widget: at a height of 21, top is (21 - 17) / 2 = 2.
    const int top = (height() - cellHeight) / 2;
    return {index * (cellWidth + cellSpacing), top, cellWidth, cellHeight};
}

int DayHeatmapRow::cellIndexAt(const QPoint& position) const
{
    for (int i = 0; i < HeatmapCalendar::dayCount; ++i) {
        if (cellRect(i).contains(position)) {
            return i;
        }
    }
    // The gaps belong to no cell: x from 10 to 12 gives -1, and x = 13 is cell 1.
    return -1;
}

void DayHeatmapRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<Cell> all = cells();
    // Empty days are nearly the background's colour in light mode; an inner line keeps every cell visible.
    const QPen outline(VelmoraTheme::border(this), 1);
    for (int i = 0; i < all.size(); ++i) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(cellRect(i)), cellRadius, cellRadius);
        painter.fillPath(shape, all[i].color);
        QPainterPath inner;
        // The radius shrinks by the same half pixel as the rectangle, so the line runs parallel to
        // the cell's rounded edge.
        inner.addRoundedRect(QRectF(cellRect(i)).adjusted(0.5, 0.5, -0.5, -0.5), cellRadius - 0.5, cellRadius - 0.5);
        painter.strokePath(inner, outline);
    }
}

bool DayHeatmapRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = cellIndexAt(help->pos());
        const QList<Cell> all = cells();
        // cellIndexAt() counts up to dayCount whatever cells() returns, so the index is checked
        // against the list as well.
        if (index >= 0 && index < all.size()) {
            // Keeps the tip up only while the pointer stays in that cell.
            QToolTip::showText(help->globalPos(), all[index].tooltip, this, cellRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace velmora

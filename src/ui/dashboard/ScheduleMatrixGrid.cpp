/*
 * Paints the run buckets as two rows of small bars and reports what the pointer is over. The
 * setters for data and selection drop the cached pixmap and ask for a repaint; paintEvent rebuilds
 * it through paintMatrix when it is missing or no longer fits the size, pixel ratio or colours,
 * and otherwise just copies it. Pointer positions go through ScheduleHover and out as
 * pointerMoved. The grid does not change its own selection: the highlight moves only when
 * setSelection is called.
 */
#include "ui/dashboard/ScheduleMatrixGrid.h"

#include "core/present/dashboard/ScheduleMatrixGeometry.h"
#include "core/present/dashboard/ScheduleOverview.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmora {

using Geometry = ScheduleMatrixGeometry;

ScheduleMatrixGrid::ScheduleMatrixGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scheduleGridWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(Geometry::gridHeight));
}

void ScheduleMatrixGrid::setBuckets(const QList<DashboardMetrics::RunBucket>& buckets, int maxValue)
{
    if (buckets == m_buckets && maxValue == m_maxValue) {
        return;
    }
    m_buckets = buckets;
    m_maxValue = maxValue;
    // A null pixmap is the sign to paintEvent that the matrix must be painted again; update()
    // alone would only copy the old picture.
    m_cache = QPixmap();
    update();
}

void ScheduleMatrixGrid::setSelection(const ScheduleSelection& selection)
{
    if (selection == m_selection) {
        return;
    }
    m_selection = selection;
    m_cache = QPixmap();
    update();
}

void ScheduleMatrixGrid::setTracking(bool tracking)
{
    // Both are needed. Without mouse tracking, Qt sends moves only while a button is held; without
    // the flag, such a drag or a leave event would still be reported.
    m_tracking = tracking;
    setMouseTracking(tracking);
}

QSize ScheduleMatrixGrid::sizeHint() const
{
    // Six pixels for each of 72 buckets, which is a day in steps of twenty minutes; the minimum
    // below allows one pixel each.
    return {static_cast<int>(Geometry::horizontalInsets) + 72 * 6, static_cast<int>(Geometry::gridHeight)};
}

QSize ScheduleMatrixGrid::minimumSizeHint() const
{
    return {static_cast<int>(Geometry::horizontalInsets) + 72, static_cast<int>(Geometry::gridHeight)};
}

QRectF ScheduleMatrixGrid::cellRect(int bucketIndex, RunStatusColumn status) const
{
    // With no buckets this counts as one, which avoids a division by zero. The span and the cell
    // width are likewise kept at 1 or more, so a very narrow widget still gives valid rectangles.
    const qsizetype n = std::max<qsizetype>(m_buckets.size(), 1);
    const double span = std::max(width() - Geometry::horizontalInsets, 1.0);
    const double pitch = span / static_cast<double>(n);
    const double cellWidth = std::max(pitch - Geometry::spacing, 1.0);
    const int row = status == RunStatusColumn::Failed ? 1 : 0;
    const double rowTop = Geometry::padding + row * Geometry::rowPitch;
    const double top = rowTop + (Geometry::rowHeight - Geometry::maxBarHeight) / 2;
    // Cells start one pitch apart and the spacing is taken from their width. A span of 432 with 72
    // buckets gives a pitch of 6, so bucket 10 starts 60 right of cellsLeft.
    return {Geometry::cellsLeft + bucketIndex * pitch, top, cellWidth, Geometry::maxBarHeight};
}

QList<QRgb> ScheduleMatrixGrid::paletteKey() const
{
    // These are the theme colours paintMatrix uses. One added there must be added here as well, or
    // a change in it would leave the old picture on screen.
    QList<QRgb> key{VelmoraTheme::surfaceMuted(this).rgba(), VelmoraTheme::border(this).rgba(),
                    VelmoraTheme::textPrimary(this).rgba()};
    for (RunStatusColumn status : matrixRunStatusColumns()) {
        key.append(VelmoraTheme::color(color(status), this).rgba());
    }
    return key;
}

void ScheduleMatrixGrid::paintEvent(QPaintEvent* /*event*/)
{
    const qreal ratio = devicePixelRatioF();
    // The cache is measured in device pixels: a width of 501 at a ratio of 1.5 becomes 752.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QList<QRgb> key = paletteKey();
    if (m_cache.isNull() || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio || key != m_cacheKey) {
        m_cache = QPixmap(pixels);
        // With the ratio set, paintMatrix can go on drawing in the widget's logical coordinates.
        m_cache.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, and the corners outside the rounded background are
        // not painted over.
        m_cache.fill(Qt::transparent);
        QPainter painter(&m_cache);
        painter.setFont(font());
        paintMatrix(painter);
        m_cacheKey = std::move(key);
    }
    QPainter(this).drawPixmap(0, 0, m_cache);
}

void ScheduleMatrixGrid::paintMatrix(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::withOpacity(VelmoraTheme::surfaceMuted(this), 0.58));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);

    const QFont labelFont = VelmoraTheme::ui(12.5, FontWeight::Semibold);
    const QFontMetricsF metrics(labelFont);
    const QColor border = VelmoraTheme::border(this);
    const QColor outline = VelmoraTheme::withOpacity(VelmoraTheme::textPrimary(this), 0.75);
    const qreal r = Geometry::cornerRadius;
    for (RunStatusColumn status : matrixRunStatusColumns()) {
        const int row = status == RunStatusColumn::Failed ? 1 : 0;
        const double rowTop = Geometry::padding + row * Geometry::rowPitch;
        const QColor stateColor = VelmoraTheme::color(color(status), this);

        // The last cell of the row before may have left the painter dimmed, which would fade this
        // row's square and label.
        painter.setOpacity(1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stateColor);
        const double squareTop = rowTop + (Geometry::rowHeight - 7) / 2;
        painter.drawRoundedRect(QRectF(Geometry::padding, squareTop, 7, 7), r, r);
        painter.setFont(labelFont);
        painter.setPen(VelmoraTheme::textPrimary(this));
        const QRectF labelRect(Geometry::padding + 13, rowTop, Geometry::labelWidth - 13, Geometry::rowHeight);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label(status), Qt::ElideRight, labelRect.width() + 0.5));

        for (const DashboardMetrics::RunBucket& bucket : std::as_const(m_buckets)) {
            const bool focused = ScheduleHover::isFocused(m_selection, bucket.index, status);
            const bool dimmed = ScheduleHover::isDimmed(m_selection, bucket.index, status);
            // The position comes from the bucket's own index, not from its place in the list.
            const QRectF cell = cellRect(bucket.index, status);
            painter.setOpacity(dimmed ? 0.28 : 1.0);
            // A focused cell before this one leaves its outline pen set.
            painter.setPen(Qt::NoPen);
            painter.setBrush(VelmoraTheme::withOpacity(border, focused ? 0.9 : 0.42));
            painter.drawRoundedRect(cell, r, r);
            const double bar = ScheduleOverview::barHeight(bucket.count(status), m_maxValue);
            if (bar > 0) {
                painter.setBrush(VelmoraTheme::withOpacity(stateColor, focused ? 0.98 : 0.78));
                // The bar stands on the bottom of the cell and grows upwards over the muted
                // background.
                painter.drawRoundedRect(QRectF(cell.left(), cell.bottom() - bar, cell.width(), bar), r, r);
            }
            if (focused) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(outline, 1));
                // A line one pixel wide is centred on its path, so moving the path in by half a
                // pixel keeps the outline inside the cell.
                painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            }
        }
    }
}

void ScheduleMatrixGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_tracking) {
        // Where the mapping finds no selection nothing is sent, so the last one reported stays.
        if (const auto selection = ScheduleHover::gridSelection(event->position(), QSizeF(size()),
                                                                static_cast<int>(m_buckets.size()))) {
            emit pointerMoved(*selection);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ScheduleMatrixGrid::leaveEvent(QEvent* event)
{
    if (m_tracking) {
        // A default selection ends the hover; without it the last cell would stay highlighted
        // after the pointer has left.
        emit pointerMoved(ScheduleSelection{});
    }
    QWidget::leaveEvent(event);
}

} // namespace velmora

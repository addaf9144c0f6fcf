#pragma once

#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/ScheduleHover.h"

#include <QPixmap>
#include <QWidget>

namespace velmora {

/**
 * The matrix of two rows (success, failed) by one cell per twenty-minute bucket, painted with the
 * geometry the pointer mapping uses. While it tracks the pointer it reports the selection under it
 * and an empty selection when the pointer leaves; its tooltip is set by the panel.
 */
class ScheduleMatrixGrid : public QWidget
{
    Q_OBJECT

public:
    explicit ScheduleMatrixGrid(QWidget* parent = nullptr);

    void setBuckets(const QList<DashboardMetrics::RunBucket>& buckets, int maxValue);
    void setSelection(const ScheduleSelection& selection);
    /** Pointer reports are made only while tracking, that is while the panel is being inspected. */
    void setTracking(bool tracking);

    /** The rectangle of one cell, for tests and painting alike. */
    QRectF cellRect(int bucketIndex, RunStatusColumn status) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pointerMoved(const ScheduleSelection& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /** The colours the matrix is painted in: a change of appearance shows in them. */
    QList<QRgb> paletteKey() const;
    void paintMatrix(QPainter& painter) const;

    QList<DashboardMetrics::RunBucket> m_buckets;
    int m_maxValue = 1;
    ScheduleSelection m_selection;
    bool m_tracking = false;
    // Hundreds of antialiased cells take milliseconds to paint, and the dashboard repaints around the grid at
    // every tick: the matrix is painted again only when it or its colours change.
    QPixmap m_cache;
    QList<QRgb> m_cacheKey;
};

} // namespace velmora

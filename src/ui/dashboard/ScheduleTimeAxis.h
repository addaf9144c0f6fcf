#pragma once

#include "core/present/dashboard/ScheduleHover.h"

#include <QStringList>
#include <QWidget>

namespace velmora {

/** The five time labels over the matrix; while tracking, the pointer over it selects a column. */
class ScheduleTimeAxis : public QWidget
{
    Q_OBJECT

public:
    explicit ScheduleTimeAxis(QWidget* parent = nullptr);

    QStringList labels() const { return m_labels; }
    void setLabels(const QStringList& labels, int bucketCount);
    void setTracking(bool tracking);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pointerMoved(const ScheduleSelection& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QStringList m_labels;
    int m_bucketCount = 0;
    bool m_tracking = false;
};

} // namespace velmora

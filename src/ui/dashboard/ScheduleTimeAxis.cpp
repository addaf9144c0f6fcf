/*
 * Paints a row of time labels spread across its width and turns the pointer's position over it
 * into a column selection. setLabels supplies both the texts and the bucket count used for that
 * lookup. While tracking is on, moves emit pointerMoved with a selection, and leaving emits an
 * empty one so that listeners can clear theirs.
 */
#include "ui/dashboard/ScheduleTimeAxis.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

QFont axisFont()
{
    return VelmoraTheme::mono(9, FontWeight::Medium);
}

} // namespace

ScheduleTimeAxis::ScheduleTimeAxis(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scheduleAxisWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(14);
}

void ScheduleTimeAxis::setLabels(const QStringList& labels, int bucketCount)
{
    // Stored before the comparison, because the same labels can come with a new count. Painting
    // doesn't use it, so no repaint is needed.
    m_bucketCount = bucketCount;
    if (labels != m_labels) {
        m_labels = labels;
        updateGeometry();
        update();
    }
}

void ScheduleTimeAxis::setTracking(bool tracking)
{
    m_tracking = tracking;
    setMouseTracking(tracking);
}

QSize ScheduleTimeAxis::sizeHint() const
{
    return minimumSizeHint();
}

QSize ScheduleTimeAxis::minimumSizeHint() const
{
    const QFontMetricsF metrics(axisFont());
    qreal width = 0;
    for (const QString& label : m_labels) {
        width += metrics.horizontalAdvance(label);
    }
    return {static_cast<int>(std::ceil(width)), 14};
}

void ScheduleTimeAxis::paintEvent(QPaintEvent* /*event*/)
{
    if (m_labels.isEmpty()) {
        return;
    }
    QPainter painter(this);
    const QFontMetricsF metrics(axisFont());
    painter.setFont(axisFont());
    painter.setPen(VelmoraTheme::textTertiary(this));
    // The first label at the leading edge, the last at the trailing edge, the others evenly between.
    qreal total = 0;
    for (const QString& label : std::as_const(m_labels)) {
        total += metrics.horizontalAdvance(label);
    }
    // With width 300 and five labels totalling 200, the gap is 100 / 4 = 25. A single label gets
    // 0, which avoids dividing by zero, and labels wider than the widget also get 0 instead of
    // overlapping.
    const qreal gap = m_labels.size() > 1 ? std::max<qreal>(0, width() - total) / (m_labels.size() - 1) : 0;
    qreal x = 0;
    for (const QString& label : std::as_const(m_labels)) {
        const qreal w = metrics.horizontalAdvance(label);
        painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += w + gap;
    }
}

void ScheduleTimeAxis::mouseMoveEvent(QMouseEvent* event)
{
    // Qt also sends moves while a button is held, even with mouse tracking off, so the flag is
    // checked here as well.
    if (m_tracking) {
        if (const auto selection = ScheduleHover::axisSelection(event->position().x(), width(), m_bucketCount)) {
            emit pointerMoved(*selection);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ScheduleTimeAxis::leaveEvent(QEvent* event)
{
    if (m_tracking) {
        emit pointerMoved(ScheduleSelection{});
    }
    QWidget::leaveEvent(event);
}

} // namespace velmora

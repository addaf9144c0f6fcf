/*
 * Draws a capsule-shaped progress bar. The value setter only stores its figures and schedules a
 * repaint; the fill is measured afresh from the current width at each paint.
 */
#include "ui/dashboard/DashboardBar.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

DashboardBar::DashboardBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(4);
}

void DashboardBar::setValue(double value, double maximum, ThemeColor fill)
{
    m_value = value;
    m_maximum = maximum;
    m_fill = fill;
    update();
}

// The tiny floor under the maximum prevents division by zero. 3 of 12 on 200 px gives 50; a value
// of 0 still shows 2 px, and a value above the maximum stops at the full width.
double DashboardBar::fillWidth() const
{
    const double width = this->width();
    return std::min(width, std::max(m_value * width / std::max(m_maximum, 1e-9), 2.0));
}

void DashboardBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(VelmoraTheme::surfaceMuted(this));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(VelmoraTheme::color(m_fill, this));
    painter.drawRoundedRect(QRectF(0, 0, fillWidth(), height()), radius, radius);
}

} // namespace velmora

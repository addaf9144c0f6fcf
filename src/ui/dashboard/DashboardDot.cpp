/*
 * Paints one antialiased circle in a fixed-size widget, resolving the tint and its opacity at each
 * paint.
 */
#include "ui/dashboard/DashboardDot.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

#include <cmath>

namespace velmora {

DashboardDot::DashboardDot(qreal diameter, int boxWidth, ThemeTint color, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_boxWidth(boxWidth)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DashboardDot::setColor(ThemeTint color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QSize DashboardDot::sizeHint() const
{
    // The height is rounded up so that a fractional diameter is not clipped: 6.5 gives 7.
    return {m_boxWidth, static_cast<int>(std::ceil(m_diameter))};
}

void DashboardDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::withOpacity(VelmoraTheme::color(m_color.color, this), m_color.opacity));
    // Centred both ways: a diameter of 7 in a box 14 wide starts at x = 3.5.
    painter.drawEllipse(QRectF((width() - m_diameter) / 2, (height() - m_diameter) / 2, m_diameter, m_diameter));
}

} // namespace velmora

/*
 * Paints a round dot of fixed size. The colour is looked up from the role at each paint, so a
 * changed role needs only a repaint, and setting the same role again causes none.
 */
#include "ui/jobdetail/DetailDot.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

DetailDot::DetailDot(ThemeColor role, int side, QWidget* parent)
    : QWidget(parent)
    , m_role(role)
{
    setFixedSize(side, side);
}

void DetailDot::setRole(ThemeColor role)
{
    if (m_role != role) {
        m_role = role;
        update();
    }
}

void DetailDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::color(m_role, this));
    painter.drawEllipse(QRectF(rect()));
}

} // namespace velmora

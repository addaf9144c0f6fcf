/*
 * Paints a full ring with a quarter arc over it, and turns the arc by stepping an angle from a
 * timer that runs between the show and hide events.
 */
#include "ui/kit/VelmoraSpinner.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>
#include <QTimerEvent>

namespace velmora {

VelmoraSpinner::VelmoraSpinner(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("読み込み中"));
}

void VelmoraSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A side of 16 gives a 2 px stroke; a side of 8 would give 1, so 1.5 applies.
    const qreal width = std::max(1.5, m_side / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(width, width, -width, -width);
    painter.setPen(QPen(VelmoraTheme::border(this), width));
    painter.drawEllipse(ring);
    painter.setPen(QPen(VelmoraTheme::textSecondary(this), width, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus sign makes the turn
    // clockwise.
    painter.drawArc(ring, -m_angle * 16, 90 * 16);
}

void VelmoraSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // Twelve steps of 80 ms make a turn in about 0.96 s.
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void VelmoraSpinner::showEvent(QShowEvent*)
{
    // Turns only while on screen, so a hidden spinner costs no wake-ups.
    if (m_timer == 0) {
        m_timer = startTimer(80);
    }
}

void VelmoraSpinner::hideEvent(QHideEvent*)
{
    if (m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

} // namespace velmora

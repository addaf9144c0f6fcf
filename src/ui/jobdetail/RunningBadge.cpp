/*
 * Paints a rounded pill with a small turning arc and a fixed label, and turns the arc with its own
 * timer. Showing the widget starts the timer and hiding it stops it; each tick advances the angle
 * and asks for a repaint, and painting only reads that angle. The size hint and the painting use
 * the same spacing constants and font, so the label fits.
 */
#include "ui/jobdetail/RunningBadge.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace velmora {

namespace {
constexpr int kSpinner = 13;
constexpr int kBadgeSpacing = 7;
constexpr int kHorizontal = 14;
constexpr int kVertical = 7;

QFont titleFont()
{
    return VelmoraTheme::ui(14.5, FontWeight::Semibold);
}
} // namespace

RunningBadge::RunningBadge(QWidget* parent)
    : QWidget(parent)
{
    setToolTip(QStringLiteral("現在実行中です"));
    setAccessibleName(text());
}

QString RunningBadge::text() const
{
    return QStringLiteral("実行中…");
}

// The width adds up from left to right as 14 + 13 + 7 + text + 14, so a 60 px text asks for 108
// px.
QSize RunningBadge::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    return {kHorizontal * 2 + kSpinner + kBadgeSpacing + metrics.horizontalAdvance(text()),
            kVertical * 2 + std::max(kSpinner, metrics.height())};
}

void RunningBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, VelmoraTheme::withOpacity(VelmoraTheme::textPrimary(this), 0.55));

    const QColor white = VelmoraTheme::onAccent(this);
    // The spinner is drawn at a little over half its frame, as a small indicator.
    const qreal side = kSpinner * 0.55;
    const QRectF frame(kHorizontal, (height() - kSpinner) / 2.0, kSpinner, kSpinner);
    const QRectF arc(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    painter.setPen(QPen(VelmoraTheme::withOpacity(white, 0.3), 1.6));
    painter.drawEllipse(arc);
    painter.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt takes arc angles counterclockwise in sixteenths of a degree, so the minus sign turns the
    // 100° arc clockwise.
    painter.drawArc(arc, -m_angle * 16, 100 * 16);

    painter.setFont(titleFont());
    painter.setPen(white);
    painter.drawText(QRectF(frame.right() + kBadgeSpacing, 0, width(), height()), Qt::AlignLeading | Qt::AlignVCenter,
                     text());
}

void RunningBadge::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // Twelve ticks of 30° at 80 ms make one turn in about a second; 330 wraps back to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void RunningBadge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Zero stands for no timer, so a repeated show event cannot start a second one.
    if (!m_timer) {
        m_timer = startTimer(80);
    }
}

void RunningBadge::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

} // namespace velmora

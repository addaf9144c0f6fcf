/*
 * Draws a coloured dot, a heading and a summary line directly, without child labels. `setStatus`
 * stores the texts and asks for both a new layout and a repaint; the size hints and `paintEvent`
 * measure with the same fonts and gaps, so they have to be changed together.
 */
#include "ui/dashboard/HeroStatusView.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kHeroDot = 8;
constexpr qreal kGap = 12;

QFont headingFont()
{
    return VelmoraTheme::ui(18, FontWeight::Semibold);
}
QFont summaryFont()
{
    return VelmoraTheme::ui(13);
}

} // namespace

HeroStatusView::HeroStatusView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heroStatusView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HeroStatusView::setStatus(const DashboardHero::Status& status)
{
    // An equal status costs neither a layout pass nor a repaint.
    if (status == m_status) {
        return;
    }
    m_status = status;
    setAccessibleName(status.heading + QStringLiteral(", ") + status.summary);
    // The size hint depends on the texts, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

QSize HeroStatusView::sizeHint() const
{
    const QFontMetricsF heading(headingFont());
    const QFontMetricsF summary(summaryFont());
    const qreal width =
        kHeroDot + kGap +
        std::max(heading.horizontalAdvance(m_status.heading), summary.horizontalAdvance(m_status.summary));
    // Rounded up so no fraction of a line is cut: heights of 22.4 and 15.2 with the 3 px gap make
    // 40.6, hence 41.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(heading.height() + 3 + summary.height()))};
}

QSize HeroStatusView::minimumSizeHint() const
{
    // The width may shrink to 8 + 12 + 40 = 60 px because both lines are elided when painted; the
    // height can't shrink.
    return {static_cast<int>(kHeroDot + kGap + 40), sizeHint().height()};
}

void HeroStatusView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF heading(headingFont());
    const QFontMetricsF summary(summaryFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::withOpacity(VelmoraTheme::color(m_status.color.color, this),
                                               m_status.color.opacity));
    painter.drawEllipse(QRectF(0, 4, kHeroDot, kHeroDot));
    const qreal x = kHeroDot + kGap;
    // Clamped at zero for a widget narrower than the dot and its gap.
    const qreal w = std::max<qreal>(0, width() - x);
    painter.setFont(headingFont());
    painter.setPen(VelmoraTheme::textPrimary(this));
    // The half pixel of slack keeps a text that just fits from being elided over a rounding
    // difference.
    painter.drawText(QRectF(x, 0, w, heading.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     heading.elidedText(m_status.heading, Qt::ElideRight, w + 0.5));
    painter.setFont(summaryFont());
    painter.setPen(VelmoraTheme::textSecondary(this));
    painter.drawText(QRectF(x, heading.height() + 3, w, summary.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     summary.elidedText(m_status.summary, Qt::ElideRight, w + 0.5));
}

} // namespace velmora

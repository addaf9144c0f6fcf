/*
 * Shows a caption above a value, each shortened on its own when the pill is narrow. The size hint
 * and the painting add up the same fonts, paddings and line gap, so a change to one must be made
 * in the other. A new value asks for a new layout, since it may be wider than the last.
 */
#include "ui/dashboard/DashboardMetricPill.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kHorizontalPadding = 11;
constexpr qreal kPillVerticalPadding = 7;
constexpr qreal kPillLineSpacing = 2;

// Both fonts come from functions so that measuring and painting cannot drift apart.
QFont pillLabelFont()
{
    return VelmoraTheme::ui(11, FontWeight::Semibold);
}

QFont valueFont()
{
    return VelmoraTheme::mono(14, FontWeight::Medium);
}

} // namespace

DashboardMetricPill::DashboardMetricPill(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void DashboardMetricPill::setValue(const QString& value)
{
    if (value == m_value) {
        return;
    }
    m_value = value;
    // The accessible name carries caption and value together, as both are painted and not child
    // widgets.
    setAccessibleName(m_label + QStringLiteral(", ") + value);
    updateGeometry();
    update();
}

QSize DashboardMetricPill::sizeHint() const
{
    const QFontMetricsF label(pillLabelFont());
    const QFontMetricsF value(valueFont());
    // The wider line decides: 40.2 and 52.6 give 52.6, and with 11 on each side 74.6, rounded up
    // to 75.
    const qreal width = std::max(label.horizontalAdvance(m_label), value.horizontalAdvance(m_value));
    const qreal height = label.height() + kPillLineSpacing + value.height();
    return {static_cast<int>(std::ceil(width + 2 * kHorizontalPadding)),
            static_cast<int>(std::ceil(height + 2 * kPillVerticalPadding))};
}

QSize DashboardMetricPill::minimumSizeHint() const
{
    // The width can shrink to the padding alone, 22 px, because both texts elide; the height never
    // gives way.
    return {static_cast<int>(2 * kHorizontalPadding), sizeHint().height()};
}

void DashboardMetricPill::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::surfaceMuted(this));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);

    const QFontMetricsF label(pillLabelFont());
    const QFontMetricsF value(valueFont());
    const qreal textWidth = std::max<qreal>(0, width() - 2 * kHorizontalPadding);
    painter.setFont(pillLabelFont());
    painter.setPen(VelmoraTheme::textTertiary(this));
    painter.drawText(QRectF(kHorizontalPadding, kPillVerticalPadding, textWidth, label.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label.elidedText(m_label, Qt::ElideRight, textWidth + 0.5));
    painter.setFont(valueFont());
    painter.setPen(VelmoraTheme::textPrimary(this));
    // The value starts below the caption: with a caption 13 high, at 7 + 13 + 2 = 22.
    painter.drawText(
        QRectF(kHorizontalPadding, kPillVerticalPadding + label.height() + kPillLineSpacing, textWidth, value.height()),
        Qt::AlignLeft | Qt::AlignVCenter, value.elidedText(m_value, Qt::ElideRight, textWidth + 0.5));
}

} // namespace velmora

/*
 * Paints a check box wholly from theme colours while QCheckBox keeps the state and handles the
 * input. paintEvent() draws the box, a focus ring and the label, with boxRect() and sizeHint()
 * built on the same box side and gap. focusInEvent() records how focus arrived, and the ring
 * depends on that.
 */
#include "ui/kit/VelmoraCheckBox.h"

#include "ui/kit/VelmoraTheme.h"

#include <QFocusEvent>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kGap = 6;

} // namespace

VelmoraCheckBox::VelmoraCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    // Makes Qt repaint on enter and leave; paintEvent() reads underMouse() and would otherwise
    // show an old hover colour.
    setAttribute(Qt::WA_Hover);
}

QRectF VelmoraCheckBox::boxRect() const
{
    // A 1 px pen is centred on its path, so the half pixel keeps the outline sharp. At height 21,
    // floor(3.5) + 0.5 gives y = 3.5 and a side of 13, and the stroke covers 3 to 17.
    return {0.5, std::floor((height() - boxSide) / 2) + 0.5, boxSide - 1, boxSide - 1};
}

QSize VelmoraCheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {int(std::ceil(boxSide + kGap + metrics.horizontalAdvance(text()))) + 2,
            std::max(metrics.height(), int(boxSide)) + 4};
}

void VelmoraCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF box = boxRect();
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::info(this));
        // Without a pen the fill needs the extra half pixel on each side to cover the same 14 px
        // as the outlined box.
        painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 3.5, 3.5);
        painter.setPen(QPen(VelmoraTheme::onAccent(this), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF o = box.topLeft();
        painter.drawPolyline(QPolygonF{o + QPointF(3, 6.8), o + QPointF(5.6, 9.4), o + QPointF(10.2, 3.8)});
    } else {
        painter.setPen(QPen(VelmoraTheme::controlBorder(this), 1));
        painter.setBrush(underMouse() && isEnabled() ? VelmoraTheme::surfaceMuted(this) : VelmoraTheme::surface(this));
        painter.drawRoundedRect(box, 3, 3);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(VelmoraTheme::info(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(QRectF(boxSide + kGap, 0, width() - boxSide - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

void VelmoraCheckBox::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QCheckBox::focusInEvent(event);
}

} // namespace velmora

/*
 * Sizes and paints a button out of PopoverLabel's static helpers, so a button and a label with the
 * same style measure and draw their content alike. sizeHint() adds the padding around the content
 * and paintEvent() takes the same padding off again before drawing. Without a capsule the padding
 * stays zero and the content fills the button.
 */
#include "ui/tray/PopoverButton.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

PopoverButton::PopoverButton(const PopoverLabelStyle& style, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PopoverButton::setCapsule(const QMarginsF& padding)
{
    m_capsule = true;
    m_padding = padding;
    updateGeometry();
    update();
}

QSize PopoverButton::sizeHint() const
{
    const QSizeF content = PopoverLabel::contentSize(m_style, text());
    return {static_cast<int>(std::ceil(content.width() + m_padding.left() + m_padding.right())),
            static_cast<int>(std::ceil(content.height() + m_padding.top() + m_padding.bottom()))};
}

void PopoverButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dimming covers the capsule and the content; the focus ring below sets the opacity back
    // to 1.
    if (isDown()) {
        painter.setOpacity(0.6);
    }
    const QRectF bounds(rect());
    if (m_capsule) {
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule,
                         VelmoraTheme::withOpacity(VelmoraTheme::color(m_style.textColor, this), 0.1));
    }
    PopoverLabel::paintContent(painter, bounds.marginsRemoved(m_padding), m_style, text(), this);
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setPen(QPen(VelmoraTheme::info(this), 1.5));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half of its 1.5 width keeps the whole ring
        // inside the widget.
        const QRectF ring = bounds.adjusted(0.75, 0.75, -0.75, -0.75);
        const qreal radius = m_capsule ? ring.height() / 2 : 4;
        painter.drawRoundedRect(ring, radius, radius);
    }
}

} // namespace velmora

/*
 * Draws a thin separator line, looking its colour up at each paint so that a repaint picks up a
 * changed palette.
 */
#include "ui/tray/PopoverDivider.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

PopoverDivider::PopoverDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopoverDivider::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::border(this));
}

} // namespace velmora

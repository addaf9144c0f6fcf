/*
 * Fixes the thickness to one pixel and fills the whole widget with the border colour; `length`
 * counts only for a vertical line, as a horizontal one expands with its layout.
 */
#include "ui/routines/RoutineHairline.h"

#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

RoutineHairline::RoutineHairline(Qt::Orientation orientation, int length, QWidget* parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(1, length);
    }
}

void RoutineHairline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::border(this));
}

} // namespace velmora

/*
 * Runs the base painting first, so the ring, drawn only while the button has focus, lands on top.
 */
#include "ui/kit/VelmoraToolButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

void VelmoraToolButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 6);
    }
}

} // namespace velmora

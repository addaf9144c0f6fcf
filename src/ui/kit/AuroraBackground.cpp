/*
 * Fills the whole widget with the theme's background colour at each paint.
 */
#include "ui/kit/AuroraBackground.h"

#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

AuroraBackground::AuroraBackground(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("auroraBackgroundWidget"));
    // Decoration only: screen readers pass over it.
    AccessibilityHidden::hide(this);
    setFocusPolicy(Qt::NoFocus);
    // Promises Qt that every pixel gets painted, so nothing is erased beforehand; paintEvent() has
    // to go on covering the whole rect().
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AuroraBackground::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), VelmoraTheme::bg(this));
}

} // namespace velmora

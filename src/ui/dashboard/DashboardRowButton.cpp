/*
 * Sizes a row from the layout installed on it and paints only the hover fill and focus ring,
 * leaving the content to child widgets.
 */
#include "ui/dashboard/DashboardRowButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QChildEvent>
#include <QLayout>
#include <QPainter>

namespace velmora {

DashboardRowButton::DashboardRowButton(QWidget* parent)
    : VelmoraHoverButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DashboardRowButton::sizeHint() const
{
    // The vertical policy is Fixed, so this hint is the row's exact height; without a layout the
    // invalid size states no preference.
    return layout() ? layout()->sizeHint() : QSize();
}

QSize DashboardRowButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

void DashboardRowButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VelmoraTheme::withOpacity(VelmoraTheme::surfaceMuted(this), isDown() ? 1.0 : 0.7));
        painter.drawRoundedRect(QRectF(rect()).adjusted(-6, 0, 6, 0).intersected(QRectF(rect())), 8, 8);
    }
    if (hasFocus()) {
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 8);
    }
}

void DashboardRowButton::childEvent(QChildEvent* event)
{
    // The event can arrive while the child is still inside its constructor, so only its QWidget
    // part may be used here, which is all the attribute needs.
    if (event->added() && event->child()->isWidgetType()) {
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    VelmoraHoverButton::childEvent(event);
}

} // namespace velmora

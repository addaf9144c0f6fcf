/*
 * Keeps a hover flag for subclasses to paint from, set and cleared by the enter and leave events,
 * each of which asks for a repaint before passing the event on.
 */
#include "ui/kit/VelmoraHoverButton.h"

#include <QEvent>

namespace velmora {

VelmoraHoverButton::VelmoraHoverButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VelmoraHoverButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VelmoraHoverButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VelmoraHoverButton::showEvent(QShowEvent* event)
{
    // A button hidden under the pointer could otherwise come back still marked as hovered.
    m_hovered = false;
    QAbstractButton::showEvent(event);
}

void VelmoraHoverButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace velmora

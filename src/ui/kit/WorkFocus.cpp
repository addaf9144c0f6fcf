/*
 * Moves the focus off a control before it is hidden or disabled, and returns it once the control
 * or its successor can take it. The waiting state is a ParkedFocus child of the control, so it
 * needs no table and dies with the control.
 */
#include "ui/kit/WorkFocus.h"

#include <QPointer>
#include <QWidget>

namespace velmora {

namespace {

/** Where the focus of the control it belongs to waits. */
class ParkedFocus : public QObject
{
public:
    ParkedFocus(QWidget& control, QWidget& container)
        : QObject(&control)
        , holder(&container)
    {
    }
    QPointer<QWidget> holder;
};

ParkedFocus* parkedOn(const QWidget& control)
{
    return control.findChild<ParkedFocus*>(QString(), Qt::FindDirectChildrenOnly);
}

bool takesFocus(const QWidget* widget)
{
    return widget && !widget->isHidden() && widget->isEnabled();
}

void park(QWidget& control)
{
    // An existing marker is kept, so repeated calls during the work do not change the holder.
    if (control.window()->focusWidget() != &control || parkedOn(control)) {
        return;
    }
    QWidget* holder = control.parentWidget();
    while (holder && !holder->isWindow() && !takesFocus(holder)) {
        holder = holder->parentWidget();
    }
    if (holder) {
        new ParkedFocus(control, *holder);
        holder->setFocus(Qt::OtherFocusReason);
    }
}

void giveBack(QWidget& control, QWidget* successor)
{
    ParkedFocus* parked = parkedOn(control);
    if (!parked) {
        return;
    }
    // The control comes before the successor; with neither ready, the marker stays for a later
    // call.
    QWidget* target = takesFocus(&control) ? &control : takesFocus(successor) ? successor : nullptr;
    if (!target) {
        return; // still at work
    }
    const QPointer<QWidget> holder = parked->holder;
    // Removed even if the focus has moved on, so a later call cannot pull it back.
    delete parked;
    if (holder && control.window()->focusWidget() == holder) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

void WorkFocus::set(QWidget& control, bool visible, bool enabled, QWidget* successor)
{
    // Must come before the changes below, since Qt moves the focus itself when a control is hidden
    // or disabled.
    if (!visible || !enabled) {
        park(control);
    }
    control.setVisible(visible);
    control.setEnabled(enabled);
    giveBack(control, successor);
}

} // namespace velmora

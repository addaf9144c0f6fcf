#include "ui/kit/ScrollFocus.h"

#include <QApplication>
#include <QScrollArea>

namespace velmora {

void ScrollFocus::follow(QScrollArea& scroll)
{
    scroll.setFocusPolicy(Qt::NoFocus);
    // QScrollArea scrolls only for a Tab that starts inside it; one from the header or footer around it
    // (the close button, the last field from Shift+Tab) would leave the control out of sight.
    // Only a Tab stop is scrolled to: a container that holds the focus of a control at work (WorkFocus) is
    // no place to go, and scrolling to it would jump the view on every load of a live log.
    QObject::connect(qApp, &QApplication::focusChanged, &scroll, [area = &scroll](QWidget*, QWidget* now) {
        if (now && (now->focusPolicy() & Qt::TabFocus) && area->widget() && area->widget()->isAncestorOf(now)) {
            area->ensureWidgetVisible(now, 8, 8);
        }
    });
}

} // namespace velmora

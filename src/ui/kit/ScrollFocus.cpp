#include "ui/kit/ScrollFocus.h"

#include <QApplication>
#include <QScrollArea>

namespace velmora {

void ScrollFocus::follow(QScrollArea& scroll)
{
    scroll.setFocusPolicy(Qt::NoFocus);
    // QScrollArea scrolls only for a Tab that starts inside it; one from the header or footer around it
    // (the close button, the last field from Shift+Tab) would leave the control out of sight.
    QObject::connect(qApp, &QApplication::focusChanged, &scroll, [area = &scroll](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now)) {
            area->ensureWidgetVisible(now, 8, 8);
        }
    });
}

} // namespace velmora

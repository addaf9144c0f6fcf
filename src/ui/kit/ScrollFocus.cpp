#include "ui/kit/ScrollFocus.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>

namespace velmora {

namespace {

const char* const kFollowsFocus = "velmoraFollowsFocus";

void bringIntoView(QWidget& control)
{
    for (QWidget* outer = control.parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(outer);
        if (area && area->property(kFollowsFocus).toBool() && area->widget()
            && area->widget()->isAncestorOf(&control)) {
            area->ensureWidgetVisible(&control, 8, 8);
        }
    }
}

/**
 * Watches where the focus comes in, for every followed area at once. The reason tells the user's moves from
 * the focus that comes back on its own: a control re-enabled after a live log's load, a card rebuilt by the
 * clock, the window activated again. Scrolling to those would pull the view away from what the user scrolled
 * to with the mouse.
 */
class FocusFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason) {
                bringIntoView(*static_cast<QWidget*>(watched));
            }
        }
        return false;
    }
};

} // namespace

void ScrollFocus::follow(QScrollArea& scroll)
{
    scroll.setFocusPolicy(Qt::NoFocus);
    // QScrollArea scrolls only for a Tab that starts inside it; one from the header or footer around it
    // (the close button, the last field from Shift+Tab) would leave the control out of sight.
    scroll.setProperty(kFollowsFocus, true);
    static QPointer<FocusFollower> follower;
    if (!follower) {
        follower = new FocusFollower(qApp);
        qApp->installEventFilter(follower);
    }
}

void ScrollFocus::handTo(QWidget& control)
{
    control.setFocus(Qt::OtherFocusReason);
    bringIntoView(control);
}

} // namespace velmora

#include "ui/kit/ReadingOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace velmora {

namespace {

const char* const kFollowed = "velmoraReadingOrder";
const char* const kPending = "velmoraReadingOrderPending";

void layoutWidgets(QLayout& layout, QList<QWidget*>& widgets)
{
    QList<int> order;
    for (int i = 0; i < layout.count(); ++i) {
        order.append(i);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
        const auto place = [grid](int index) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::tuple(row, column);
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return place(a) < place(b); });
    } else if (auto* box = qobject_cast<QBoxLayout*>(&layout);
               box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)) {
        std::reverse(order.begin(), order.end());
    }
    for (const int index : std::as_const(order)) {
        QLayoutItem* item = layout.itemAt(index);
        if (QWidget* widget = item->widget()) {
            widgets.append(widget);
        } else if (QLayout* inner = item->layout()) {
            layoutWidgets(*inner, widgets);
        }
    }
}

bool isStop(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy();
}

void collectStops(QWidget& parent, QList<QWidget*>& stops)
{
    QList<QWidget*> children;
    if (parent.layout()) {
        layoutWidgets(*parent.layout(), children);
    }
    QSet<QWidget*> placed(children.cbegin(), children.cend());
    for (QObject* object : parent.children()) {
        if (object->isWidgetType() && !placed.contains(static_cast<QWidget*>(object))) {
            children.append(static_cast<QWidget*>(object));
        }
    }
    for (QWidget* child : std::as_const(children)) {
        if (child->parentWidget() != &parent || child->isWindow()) {
            continue;
        }
        if (isStop(*child)) {
            stops.append(child);
        }
        collectStops(*child, stops);
    }
}

/** Orders a followed root again, once, after the widgets added to it in one pass of the event loop. */
class OrderKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched->isWidgetType()
            && static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
            for (QWidget* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
                if (widget->property(kFollowed).toBool()) {
                    schedule(*widget);
                    break;
                }
                if (widget->isWindow()) {
                    break;
                }
            }
        }
        return false;
    }

private:
    static void schedule(QWidget& root)
    {
        if (root.property(kPending).toBool()) {
            return;
        }
        root.setProperty(kPending, true);
        QMetaObject::invokeMethod(
            &root,
            [target = QPointer<QWidget>(&root)] {
                if (target) {
                    target->setProperty(kPending, false);
                    ReadingOrder::apply(*target);
                }
            },
            Qt::QueuedConnection);
    }
};

} // namespace

void ReadingOrder::follow(QWidget& root)
{
    root.setProperty(kFollowed, true);
    static QPointer<OrderKeeper> keeper;
    if (!keeper) {
        keeper = new OrderKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
    apply(root);
}

void ReadingOrder::apply(QWidget& root)
{
    QList<QWidget*> stops;
    collectStops(root, stops);
    if (stops.isEmpty()) {
        return;
    }
    // The block goes right after the root, where its widgets were made; setTabOrder moves only from a control
    // that takes the focus, so a root that takes none lends itself the Tab for the moment.
    const Qt::FocusPolicy policy = root.focusPolicy();
    QWidget* previous = root.focusProxy() ? nullptr : &root;
    if (previous && policy == Qt::NoFocus) {
        root.setFocusPolicy(Qt::TabFocus);
    }
    for (QWidget* stop : std::as_const(stops)) {
        if (previous) {
            QWidget::setTabOrder(previous, stop);
        }
        previous = stop;
    }
    if (root.focusPolicy() != policy) {
        root.setFocusPolicy(policy);
    }
}

} // namespace velmora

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
#include <utility>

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

/**
 * `parent`'s widgets below it, each before its own: those in layouts in their layout's order, then those
 * placed by hand in the order they were made.
 */
void collectWidgets(QWidget& parent, QList<QWidget*>& widgets)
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
        widgets.append(child);
        collectWidgets(*child, widgets);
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
    QList<QWidget*> widgets;
    collectWidgets(root, widgets);
    // Every widget is placed, not only the controls: a container that holds the focus for a control at work
    // (WorkFocus) goes on with Tab from its own place in the chain. setTabOrder moves only widgets that take
    // the focus, so those that take none lend themselves the Tab for the moment; a widget with a focus proxy
    // stays where it is, as its policy is its proxy's too.
    QList<QWidget*> lent;
    const auto place = [&lent](QWidget* previous, QWidget* widget) {
        for (QWidget* moved : {previous, widget}) {
            if (moved->focusPolicy() == Qt::NoFocus) {
                moved->setFocusPolicy(Qt::TabFocus);
                lent.append(moved);
            }
        }
        QWidget::setTabOrder(previous, widget);
    };
    QWidget* previous = root.focusProxy() ? nullptr : &root;
    for (QWidget* widget : std::as_const(widgets)) {
        if (widget->focusProxy()) {
            continue;
        }
        if (previous) {
            place(previous, widget);
        }
        previous = widget;
    }
    for (QWidget* widget : std::as_const(lent)) {
        widget->setFocusPolicy(Qt::NoFocus);
    }
}

} // namespace velmora

/*
 * Marks widgets with a dynamic property and gives marked ones an accessibility interface without
 * role, text or focus. hide() sets the mark, and hiddenFactory() reads it when Qt asks for a
 * widget's interface.
 */
#include "ui/kit/AccessibilityHidden.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

constexpr char kHiddenProperty[] = "velmoraAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text /*t*/) const override { return {}; }
};

QAccessibleInterface* hiddenFactory(const QString& /*className*/, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->property(kHiddenProperty).toBool()) {
        return new HiddenAccessible(widget);
    }
    // Null lets Qt go on to its other factories, so unmarked widgets keep their usual interface.
    return nullptr;
}

} // namespace

void AccessibilityHidden::hide(QWidget* widget)
{
    // A function-local static is initialised once, so the factory is installed a single time
    // however many widgets are hidden.
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kHiddenProperty, true);
}

bool AccessibilityHidden::isHidden(const QWidget* widget)
{
    return widget->property(kHiddenProperty).toBool();
}

} // namespace velmora

#include "ui/tray/PopoverSwitch.h"

#include "core/present/tray/MenuBarPopoverModel.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Screen readers see a check box whose value reads "オン"/"オフ" and whose press action flips it.
class PopoverSwitchAccessible : public QAccessibleWidget
{
public:
    explicit PopoverSwitchAccessible(PopoverSwitch* widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
    }

    PopoverSwitch* toggle() const { return static_cast<PopoverSwitch*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return toggle()->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isOn();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction()) {
            toggle()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* switchFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(PopoverSwitch::staticMetaObject.className()) && object != nullptr
        && object->isWidgetType()) {
        return new PopoverSwitchAccessible(static_cast<PopoverSwitch*>(object));
    }
    return nullptr;
}

} // namespace

PopoverSwitch::PopoverSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(switchFactory); });
    setCheckable(false);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void PopoverSwitch::setOn(bool on)
{
    if (on == m_on) {
        return;
    }
    m_on = on;
    update();
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
}

QString PopoverSwitch::accessibleValue() const
{
    return MenuBarPopoverModel::toggleAccessibleValue(m_on);
}

void PopoverSwitch::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    } else if (isDown()) {
        painter.setOpacity(0.8);
    }
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    if (m_on) {
        painter.fillPath(trackPath, VelmoraTheme::info(this));
    } else {
        // The off track's outline is what shows the switch is there at all: a faint one vanishes into the card.
        painter.fillPath(trackPath, VelmoraTheme::surfaceMuted(this));
        painter.setPen(QPen(VelmoraTheme::controlBorder(this), 1));
        painter.drawPath(trackPath);
    }
    const qreal knob = track.height() - 3;
    const qreal x = m_on ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(x, track.top() + 1.5, knob, knob);
    painter.setPen(QPen(VelmoraTheme::border(this), 0.5));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        // A 2 px ring inside the outline. On the info-coloured "on" track an info ring would vanish: there it
        // is white on the light appearance's deep blue and the background's dark on the dark appearance's pale one.
        const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor onTrack = VelmoraTheme::info(this).lightnessF() > 0.5 ? VelmoraTheme::bg(this) : VelmoraTheme::onAccent(this);
        Surfaces::focusRing(painter, inner, m_on ? onTrack : VelmoraTheme::info(this), inner.height() / 2);
    }
}

} // namespace velmora

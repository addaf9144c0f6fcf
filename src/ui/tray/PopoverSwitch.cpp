#include "ui/tray/PopoverSwitch.h"

#include "core/present/tray/MenuBarPopoverModel.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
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

/** WCAG relative luminance of an opaque colour. */
double switchLuminance(const QColor& color)
{
    const auto channel = [](float value) {
        return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double switchContrast(const QColor& a, const QColor& b)
{
    const double la = switchLuminance(a);
    const double lb = switchLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/**
 * The focus ring's colour over `under`: the focus colour where it stands out at least 3:1, else whichever of
 * white and the background stands out more: white on the light appearance's deep blue "on" track; the
 * background's dark on the dark appearance's pale blue one and on its white knob.
 */
QColor switchRingColour(const QColor& under, const QWidget* context)
{
    const QColor focus = VelmoraTheme::info(context);
    if (switchContrast(focus, under) >= 3.0) {
        return focus;
    }
    const QColor white = VelmoraTheme::onAccent(context);
    const QColor bg = VelmoraTheme::bg(context);
    return switchContrast(white, under) >= switchContrast(bg, under) ? white : bg;
}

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
    const QColor trackFill = m_on ? VelmoraTheme::info(this) : VelmoraTheme::surfaceMuted(this);
    painter.fillPath(trackPath, trackFill);
    if (!m_on) {
        // The off track's outline is what shows the switch is there at all: a faint one vanishes into the card.
        painter.setPen(QPen(VelmoraTheme::controlBorder(this), 1));
        painter.drawPath(trackPath);
    }
    const qreal knob = track.height() - 3;
    const qreal x = m_on ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(x, track.top() + 1.5, knob, knob);
    painter.setPen(QPen(VelmoraTheme::border(this), 0.5));
    const QColor knobFill(255, 255, 255);
    painter.setBrush(knobFill);
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        // A 2 px ring set in by the track's rim, so the track keeps its size and edge, and over the knob, so it
        // shows on every side; over each, in a colour that stands out from it.
        painter.setOpacity(1.0);
        const QRectF ringArea = QRectF(rect()).adjusted(2, 2, -2, -2);
        Surfaces::focusRing(painter, ringArea, switchRingColour(trackFill, this), ringArea.height() / 2);
        const QRectF stroke = ringArea.adjusted(1, 1, -1, -1);
        QPainterPath ringPath;
        ringPath.addRoundedRect(stroke, stroke.height() / 2, stroke.height() / 2);
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        QPainterPath knobPath;
        knobPath.addEllipse(knobRect);
        // Where the ring crosses the knob.
        painter.fillPath(stroker.createStroke(ringPath).intersected(knobPath), switchRingColour(knobFill, this));
    }
}

} // namespace velmora

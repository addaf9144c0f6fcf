/*
 * Measures and paints one row by hand and funnels mouse, keyboard and assistive presses into
 * `activate()`, which only emits the item; the row is not selected until its owner calls
 * `setChosen()`. `geometry()` places the badge first and gives the label what remains, and
 * `paintEvent()` draws into exactly those rectangles. `m_keyboardFocus` is shared by the focus,
 * key and paint handlers: it is set when focus arrives by Tab, cleared when focus leaves, and
 * decides both whether the ring shows and whether the activation keys work.
 */
#include "ui/mainwindow/SidebarRow.h"

#include "core/present/mainwindow/SidebarFigures.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace velmora {

namespace {

// `sizeHint()` adds these up and `geometry()` subtracts them again, so a new gap has to go into
// both or labels elide at the row's preferred width.
constexpr qreal kRowSidePadding = 12;
constexpr qreal kRowVerticalPadding = 8;
constexpr qreal kSymbolWidth = 19;
constexpr qreal kRowSpacing = 10;
// The flexible space between label and badge never shrinks below this, on top of the spacing.
constexpr qreal kMinimumGap = 4;
constexpr qreal kRowSymbolSize = 14.5;
constexpr qreal kAlertPaddingX = 7;
constexpr qreal kAlertPaddingY = 2;

QFont rowLabelFont(bool selected)
{
    return VelmoraTheme::ui(15, selected ? FontWeight::Semibold : FontWeight::Medium);
}

// `badgeSize()` and `paintEvent()` both take the font from here; measuring with one and painting
// with another would let the number outgrow its rectangle.
QFont badgeFont(bool alert)
{
    return alert ? VelmoraTheme::mono(12.5, FontWeight::Semibold) : VelmoraTheme::mono(13, FontWeight::Medium);
}

// One button per row: its own texts and selected state, its painted contents no separate children.
class SidebarRowAccessible : public QAccessibleWidget
{
public:
    explicit SidebarRowAccessible(SidebarRow* row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
    }

    // The cast holds because `rowFactory()` creates this interface only for widgets matched by the
    // row's class name.
    SidebarRow* row() const { return static_cast<SidebarRow*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return row()->label();
        case QAccessible::Value:
            return row()->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Reports the same flag that picks the label's weight, so what is read aloud matches what
        // is painted.
        s.selected = row()->isSelected();
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        // Goes straight to `activate()`, so an assistive press works without the row having
        // keyboard focus.
        if (name == pressAction()) {
            row()->activate();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt asks the installed factories about every kind of object, so anything but a row must get null,
// which lets Qt go on looking for another interface.
QAccessibleInterface* rowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(SidebarRow::staticMetaObject.className()) && object != nullptr
        && object->isWidgetType()) {
        return new SidebarRowAccessible(static_cast<SidebarRow*>(object));
    }
    return nullptr;
}

} // namespace

SidebarRow::SidebarRow(SidebarItem item, QWidget* parent)
    : VelmoraNavigationRow(parent)
    , m_item(item)
    , m_label(sidebarItemLabel(item))
    , m_symbol(sidebarItemSystemImage(item))
{
    // The factory is global to the process, so the first row installs it for all later ones.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(rowFactory); });
    setObjectName(u"sidebarRow_" + toString(item));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Keyboard focus only: a click selects without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    connect(this, &VelmoraNavigationRow::lookChanged, this, qOverload<>(&QWidget::update));
}

// No count and a count of 0 are different values: 0 paints a badge reading 0, no count paints
// none. The size is renewed as well as the picture, since going from 9 to 10 widens the badge. The
// event comes last so that it carries the new text.
void SidebarRow::setCount(std::optional<qsizetype> count)
{
    if (m_count == count) {
        return;
    }
    m_count = count;
    updateGeometry();
    update();
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
}

bool SidebarRow::hasAlertBadge() const
{
    // The count is read only after the check that there is one, so a row without a count is never
    // an alert.
    return m_count && SidebarFigures::isAlertBadge(m_item, *m_count);
}

QString SidebarRow::accessibleValue() const
{
    return badgeText();
}

QString SidebarRow::badgeText() const
{
    return m_count ? QString::number(*m_count) : QString();
}

void SidebarRow::setChosen(bool chosen)
{
    if (isSelected() == chosen) {
        return;
    }
    // The selection must change before the event goes out, because the event names only which flag
    // changed and a listener then asks `state()` for its value.
    setSelected(chosen);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QSizeF SidebarRow::badgeSize() const
{
    if (!m_count) {
        return {};
    }
    const bool alert = hasAlertBadge();
    const QFontMetricsF metrics(badgeFont(alert));
    const QSizeF text(metrics.horizontalAdvance(badgeText()), metrics.height());
    // The capsule adds its padding on both sides: a number 10 wide and 16 high becomes 24 by 20.
    return alert ? text + QSizeF(2 * kAlertPaddingX, 2 * kAlertPaddingY) : text;
}

QSize SidebarRow::sizeHint() const
{
    // Either weight of the label, so selecting a row never changes its height.
    const qreal text =
        std::max(QFontMetricsF(rowLabelFont(true)).height(), QFontMetricsF(rowLabelFont(false)).height());
    const qreal content = std::max({text, SymbolProvider::boxSize(kRowSymbolSize), badgeSize().height()});
    // Measured with the semibold font, so that selecting a row does not change its preferred
    // width. With a badge the fixed parts sum to 24 + 19 + 10 + 10 + 4 = 67, so a label of 80 and
    // a badge of 10 ask for 157.
    const qreal width = 2 * kRowSidePadding + kSymbolWidth + kRowSpacing +
                        QFontMetricsF(rowLabelFont(true)).horizontalAdvance(m_label) + kRowSpacing + kMinimumGap +
                        badgeSize().width();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * kRowVerticalPadding))};
}

// The width may shrink to nothing, since the label elides, but the height may not.
QSize SidebarRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// In the sidebar a row is 232 - 24 = 208 wide, so its content runs from 12 to 196. A badge 10 wide
// takes 186 to 196 and the label 41 to 172, 14 short of the badge; without a badge the label runs
// on to 196.
SidebarRow::Geometry SidebarRow::geometry() const
{
    const QRectF area =
        QRectF(rect()).adjusted(kRowSidePadding, kRowVerticalPadding, -kRowSidePadding, -kRowVerticalPadding);
    Geometry g;
    const qreal side = SymbolProvider::boxSize(kRowSymbolSize);
    // Centred in a slot of fixed width, so labels line up whatever the size of the symbol's box.
    g.symbol = QRectF(area.left() + (kSymbolWidth - side) / 2, area.center().y() - side / 2, side, side);
    const QSizeF badge = badgeSize();
    if (m_count) {
        g.badge = QRectF(area.right() - badge.width(), area.center().y() - badge.height() / 2, badge.width(),
                         badge.height());
    }
    const qreal labelLeft = area.left() + kSymbolWidth + kRowSpacing;
    const qreal labelRight = m_count ? g.badge.left() - kRowSpacing - kMinimumGap : area.right();
    // In a very narrow row the right edge can fall left of the label's start, and the width is
    // then held at 0.
    g.label = QRectF(labelLeft, area.top(), std::max<qreal>(0, labelRight - labelLeft), area.height());
    return g;
}

void SidebarRow::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that the symbol, label and badge lie on top of its look.
    VelmoraNavigationRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const QColor ink = contentColor();
    SymbolProvider::paint(painter, g.symbol, m_symbol, ink, FontWeight::Medium);

    const QFont font = rowLabelFont(isSelected());
    painter.setFont(font);
    painter.setPen(ink);
    const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, g.label.width());
    painter.drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (m_count) {
        const bool alert = hasAlertBadge();
        if (alert) {
            QPainterPath capsule;
            // A radius of half the height makes the ends full half circles.
            capsule.addRoundedRect(g.badge, g.badge.height() / 2, g.badge.height() / 2);
            painter.fillPath(capsule, VelmoraTheme::withOpacity(VelmoraTheme::danger(this), 0.12));
        }
        painter.setFont(badgeFont(alert));
        painter.setPen(alert ? VelmoraTheme::danger(this) : VelmoraTheme::textSecondary(this));
        painter.drawText(g.badge, Qt::AlignCenter | Qt::TextSingleLine, badgeText());
    }

    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(VelmoraTheme::info(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

namespace {
bool isActivationKey(const QKeyEvent* key)
{
    // Enter on the number pad carries the keypad modifier, so that one is ignored; with Shift,
    // Control or another modifier held the key is not an activation.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
           && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}
} // namespace

bool SidebarRow::event(QEvent* event)
{
    // The window binds Return to opening the list's selection. Only a row the user tabbed to takes it: the
    // window may park its first focus here, and Return must then still open the selection.
    if (event->type() == QEvent::ShortcutOverride && m_keyboardFocus
        && isActivationKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as a normal press instead of triggering
        // the shortcut. `keyPressEvent()` tests the same two conditions, so a key claimed here is
        // also acted on there.
        event->accept();
        return true;
    }
    return VelmoraNavigationRow::event(event);
}

void SidebarRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the row before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    VelmoraNavigationRow::mouseReleaseEvent(event);
}

void SidebarRow::keyPressEvent(QKeyEvent* event)
{
    if (m_keyboardFocus && isActivationKey(event)) {
        activate();
        return;
    }
    VelmoraNavigationRow::keyPressEvent(event);
}

void SidebarRow::focusInEvent(QFocusEvent* event)
{
    // The ring marks where the keyboard is, not focus a click or the window gave.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    VelmoraNavigationRow::focusInEvent(event);
    update();
}

void SidebarRow::focusOutEvent(QFocusEvent* event)
{
    // Switching to another window also ends up here, and coming back is not a Tab, so the ring and
    // the activation keys stay off until the user tabs to the row again.
    m_keyboardFocus = false;
    VelmoraNavigationRow::focusOutEvent(event);
    update();
}

} // namespace velmora

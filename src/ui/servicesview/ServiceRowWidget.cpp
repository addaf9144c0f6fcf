/*
 * Draws one service as a two-line glass row and reports clicks, activation keys and hover as
 * signals. The constructor builds empty labels once, and `setContent` then fills them from a
 * prepared list row, so the same widget can be updated in place. The row decides nothing about the
 * service: texts, colours and even the hover border come from the caller, which learns of the
 * pointer through `hoverEntered` and `hoverLeft`.
 */
#include "ui/servicesview/ServiceRowWidget.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/servicesview/ServiceSymbol.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The label starts without a parent; adding it to a layout installed on a widget gives it its
// owner.
VelmoraLabel* text(qreal size, ThemeColor role, FontWeight weight = FontWeight::Regular, bool mono = false)
{
    auto* label = new VelmoraLabel(QString(), role);
    label->setFont(mono ? VelmoraTheme::mono(size, weight) : VelmoraTheme::ui(size, weight));
    return label;
}

// The keypad flag is masked out because the numeric Enter key carries it. Other modifiers
// disqualify the key, so Shift+Return does not activate the row.
bool isActivation(const QKeyEvent* key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
           && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}

} // namespace

ServiceRowWidget::ServiceRowWidget(const ManagedService& service, QWidget* parent)
    : ServiceGlassPanel(14, ThemeColor::GlassTint, ThemeColor::Border, parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("serviceRowWidget"));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab only, so a mouse click does not draw the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Makes Qt repaint the row when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(17, 12, 17, 12);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    m_dot = new ServiceSymbol(u"circle.fill"_sym, 5, ThemeColor::TextTertiary);
    m_dot->setFixedSize(7, 7);
    first->addWidget(m_dot);
    m_name = text(15.5, ThemeColor::TextPrimary, FontWeight::Semibold);
    m_name->setObjectName(QStringLiteral("serviceRowName"));
    // Ignoring the text's width keeps a long name from widening the row. The label takes the space
    // left over through its stretch of 1, but not less than 40 pixels.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMinimumWidth(40);
    first->addWidget(m_name, 1);
    first->addWidget(new ServiceSymbol(u"server.rack"_sym, 12, ThemeColor::TextTertiary, FontWeight::Medium));
    first->addSpacing(8);
    m_state = text(13, ThemeColor::TextTertiary, FontWeight::Medium);
    m_state->setObjectName(QStringLiteral("serviceRowState"));
    first->addWidget(m_state);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    auto* capsule = new ServiceGlassPanel(-1);
    auto* capsuleLayout = new QHBoxLayout(capsule);
    capsuleLayout->setContentsMargins(7, 2, 7, 2);
    m_port = text(12.5, ThemeColor::TextSecondary, FontWeight::Medium, true);
    m_port->setObjectName(QStringLiteral("serviceRowPort"));
    capsuleLayout->addWidget(m_port);
    second->addWidget(capsule);
    m_pid = text(12.5, ThemeColor::TextTertiary, FontWeight::Regular, true);
    m_pid->setObjectName(QStringLiteral("serviceRowPid"));
    second->addWidget(m_pid);
    m_hiddenBadge = new VelmoraBadge(QStringLiteral("非表示"));
    m_hiddenBadge->setObjectName(QStringLiteral("serviceRowHiddenBadge"));
    m_hiddenBadge->hide();
    second->addWidget(m_hiddenBadge);
    m_result = text(12.5, ThemeColor::TextTertiary);
    m_result->setObjectName(QStringLiteral("serviceRowResult"));
    // Same arrangement as the name: the result text gives way first, down to 60 pixels, while PID
    // and login text keep their size.
    m_result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_result->setMinimumWidth(60);
    second->addWidget(m_result, 1);
    second->addSpacing(8);
    second->addWidget(new ServiceSymbol(u"power"_sym, 12.5, ThemeColor::TextTertiary));
    m_login = text(12.5, ThemeColor::TextTertiary);
    m_login->setObjectName(QStringLiteral("serviceRowLogin"));
    second->addWidget(m_login);
    second->addWidget(new ServiceSymbol(u"chevron.right"_sym, 11, ThemeColor::TextTertiary, FontWeight::Semibold));
    column->addLayout(second);

    // Lets presses on the texts go to the widgets beneath them, so that a click on the name counts
    // as a click on the row.
    for (QLabel* label : {static_cast<QLabel*>(m_name), static_cast<QLabel*>(m_state), static_cast<QLabel*>(m_port),
                          static_cast<QLabel*>(m_pid), static_cast<QLabel*>(m_result), static_cast<QLabel*>(m_login)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Replaces everything that varies, including the roles and the badge's visibility, so nothing of
// the previous content stays behind. The hover state must be passed on each call, since the row
// does not remember it.
void ServiceRowWidget::setContent(const ManagedService& service, const ServicesListModel::Row& row, bool hovered)
{
    m_service = service;
    m_dot->setRole(row.stateColor);
    m_name->setText(service.name);
    m_state->setText(row.stateTitle);
    m_state->setRole(row.stateColor);
    m_port->setText(row.portText);
    m_pid->setText(row.pidText);
    m_hiddenBadge->setVisible(row.hidden);
    m_result->setText(row.resultText);
    m_result->setRole(row.resultColor);
    m_login->setText(row.loginText);
    setBorderRole(hovered ? ThemeColor::BorderStrong : ThemeColor::Border);
    setAccessibleName(row.accessibleName);
    setAccessibleDescription(row.accessibleHint);
    setToolTip(QString());
}

void ServiceRowWidget::paintEvent(QPaintEvent* event)
{
    // The panel is painted first, so the ring lies on top of it.
    ServiceGlassPanel::paintEvent(event);
    if (hasFocus()) {
        // Inside the border, which keeps showing the hover.
        QPainter painter(this);
        Surfaces::focusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), VelmoraTheme::info(this), 12);
    }
}

// Assigns the flag on each press instead of only setting it, so pressing another button while the
// left one is held cancels the click. Accepting the event keeps it from travelling on to the
// parent.
void ServiceRowWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click needs the left button pressed and released on the row; dragging off before the release
// cancels it.
void ServiceRowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicked = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Emitted last, when the press state is already reset and the event accepted, so a slot finds
    // the row ready for the next click.
    if (clicked) {
        emit activated();
    }
}

void ServiceRowWidget::enterEvent(QEnterEvent* event)
{
    ServiceGlassPanel::enterEvent(event);
    emit hoverEntered();
}

void ServiceRowWidget::leaveEvent(QEvent* event)
{
    ServiceGlassPanel::leaveEvent(event);
    emit hoverLeft();
}

bool ServiceRowWidget::event(QEvent* event)
{
    // The main window binds Return to opening its list's selection; a focused row opens itself instead.
    if (event->type() == QEvent::ShortcutOverride && isActivation(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // `keyPressEvent` then turns into `activated`. Without it the window's shortcut would take
        // the key.
        event->accept();
        return true;
    }
    return ServiceGlassPanel::event(event);
}

// Uses the same key test as the override above, so the keys claimed there are the ones handled
// here. Other keys go on to the base class.
void ServiceRowWidget::keyPressEvent(QKeyEvent* event)
{
    if (isActivation(event)) {
        emit activated();
        return;
    }
    ServiceGlassPanel::keyPressEvent(event);
}

} // namespace velmora

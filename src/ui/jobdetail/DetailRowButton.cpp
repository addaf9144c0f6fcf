#include "ui/jobdetail/DetailRowButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QPainter>

namespace velmora {

DetailRowButton::DetailRowButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A button gives its children the button-text role; the labels in the row keep their own colours.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
}

QMenu* DetailRowButton::menu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
    }
    return m_menu;
}

QSize DetailRowButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize DetailRowButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

bool DetailRowButton::event(QEvent* event)
{
    // The size hints come from the layout inside; when that changes, the row's own container must hear it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QAbstractButton::event(event);
}

void DetailRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_hovered || isDown()) {
        painter.fillRect(rect(), VelmoraTheme::withOpacity(VelmoraTheme::textPrimary(this), isDown() ? 0.07 : 0.035));
    }
    if (hasFocus()) {
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 6);
    }
}

void DetailRowButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu) {
        m_menu->popup(event->globalPos());
    }
}

void DetailRowButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void DetailRowButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace velmora

/*
 * Keeps a selected and a hovered flag and maps the pair to one look, which both the painting and
 * contentColor() read, so background and contents agree. Enter and leave events drive the hover
 * flag; a real change of either flag through its setter repaints the row and emits lookChanged().
 */
#include "ui/kit/VelmoraNavigationRow.h"

#include "ui/kit/VelmoraButtonStyle.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

VelmoraNavigationRow::VelmoraNavigationRow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void VelmoraNavigationRow::setSelected(bool selected)
{
    if (m_selected == selected) {
        return;
    }
    // Stored before the signal, so a slot that calls contentColor() already gets the new colour.
    m_selected = selected;
    update();
    emit lookChanged();
}

void VelmoraNavigationRow::setHovered(bool hovered)
{
    if (m_hovered == hovered) {
        return;
    }
    m_hovered = hovered;
    update();
    emit lookChanged();
}

QColor VelmoraNavigationRow::contentColor() const
{
    return VelmoraTheme::color(VelmoraButtonStyle::navigationLook(m_selected, m_hovered).content, this);
}

void VelmoraNavigationRow::paintEvent(QPaintEvent* /*event*/)
{
    const NavigationLook look = VelmoraButtonStyle::navigationLook(m_selected, m_hovered);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.fill) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(background, VelmoraTheme::color(*look.fill, this));
    }
    if (look.bar) {
        // Centres the bar vertically; dividing by 2.0 keeps half pixels, so a height of 41 gives y
        // = 9.5.
        QPainterPath bar;
        // Radius 9 on a 3-wide bar clamps to fully round ends.
        bar.addRoundedRect(QRectF(0, (height() - 22) / 2.0, 3, 22), 1.5, 1.5);
        painter.fillPath(bar, VelmoraTheme::accentText(this));
    }
}

void VelmoraNavigationRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void VelmoraNavigationRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void VelmoraNavigationRow::showEvent(QShowEvent* event)
{
    // Each show starts unhovered, whatever the flag held while hidden.
    m_hovered = false;
    QWidget::showEvent(event);
}

} // namespace velmora

/*
 * Paints a rounded background in the order fill, outline, focus ring, so the ring lies on top. The
 * setters store palette roles and ask for a repaint only on a real change; the colours are looked
 * up in paintEvent, which lets a theme change show without calling them again.
 */
#include "ui/editor/FormBox.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

FormBox::FormBox(std::optional<ThemeColor> fill, std::optional<ThemeColor> outline, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_outline(outline)
    , m_radius(radius)
{
}

void FormBox::setFill(std::optional<ThemeColor> fill, qreal opacity)
{
    if (fill == m_fill && opacity == m_fillOpacity) {
        return;
    }
    m_fill = fill;
    m_fillOpacity = opacity;
    update();
}

void FormBox::setOutline(std::optional<ThemeColor> outline, qreal opacity)
{
    if (outline == m_outline && opacity == m_outlineOpacity) {
        return;
    }
    m_outline = outline;
    m_outlineOpacity = opacity;
    update();
}

void FormBox::setMarksFocus(bool marks)
{
    if (marks == m_marksFocus) {
        return;
    }
    m_marksFocus = marks;
    if (marks) {
        // Focus moves between child widgets, which doesn't repaint this box by itself. Both ends
        // of the move are checked, so the ring appears on entry and goes on exit.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (m_marksFocus && ((old && isAncestorOf(old)) || (now && isAncestorOf(now)))) {
                update();
            }
        });
    }
    update();
}

// isAncestorOf is false for the widget itself, so focus has to be on a descendant, such as the
// line edit inside the box.
bool FormBox::showsFocus() const
{
    const QWidget* focused = QApplication::focusWidget();
    return m_marksFocus && focused && isAncestorOf(focused);
}

void FormBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_fill) {
        QPainterPath shape;
        shape.addRoundedRect(area, m_radius, m_radius);
        painter.fillPath(shape, VelmoraTheme::withOpacity(VelmoraTheme::color(*m_fill, this), m_fillOpacity));
    }
    if (m_outline) {
        Surfaces::border(painter, area, VelmoraTheme::withOpacity(VelmoraTheme::color(*m_outline, this), m_outlineOpacity),
                         m_radius);
    }
    if (showsFocus()) {
        // Inside the outline, which keeps showing an error.
        Surfaces::focusRing(painter, area.adjusted(1, 1, -1, -1), VelmoraTheme::info(this), m_radius - 1);
    }
}

} // namespace velmora

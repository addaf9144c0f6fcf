#include "ui/editor/FormBox.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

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
}

} // namespace velmora

/*
 * Paints a glass rectangle or capsule behind the widgets laid out on it; the setters store roles
 * and opacity and schedule a repaint, and the colors are looked up in paintEvent(), so a theme
 * change leaves no stale color stored here.
 */
#include "ui/servicesview/ServiceGlassPanel.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

ServiceGlassPanel::ServiceGlassPanel(qreal radius, ThemeColor tint, ThemeColor border, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_tint(tint)
    , m_border(border)
{
}

void ServiceGlassPanel::setBorderRole(ThemeColor border)
{
    // Setting the border role already held schedules no repaint, so repeated calls cost nothing.
    if (m_border != border) {
        m_border = border;
        update();
    }
}

void ServiceGlassPanel::setTint(ThemeColor tint, qreal opacity)
{
    m_tint = tint;
    m_tintOpacity = opacity;
    update();
}

void ServiceGlassPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF shape = Surfaces::reserveBorder(QRectF(rect()));
    const QColor tint = VelmoraTheme::withOpacity(VelmoraTheme::color(m_tint, this), m_tintOpacity);
    const QColor border = VelmoraTheme::color(m_border, this);
    if (m_radius < 0) {
        Surfaces::glassCapsule(painter, shape, tint, border, this);
    } else {
        Surfaces::glass(painter, shape, m_radius, tint, border, this);
    }
}

} // namespace velmora

/*
 * Shows text in a theme colour by writing that colour into the label's own palette just before
 * QLabel paints. The setters only store a role or an opacity and ask for a repaint, which resolves
 * them.
 */
#include "ui/kit/VelmoraLabel.h"

#include "ui/kit/VelmoraTheme.h"

namespace velmora {

VelmoraLabel::VelmoraLabel(const QString& text, ThemeColor role, QWidget* parent)
    : QLabel(text, parent)
    , m_role(role)
{
    setTextFormat(Qt::PlainText);
}

void VelmoraLabel::setRole(ThemeColor role)
{
    m_role = role;
    update();
}

void VelmoraLabel::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void VelmoraLabel::paintEvent(QPaintEvent* event)
{
    // The palette is refreshed right before painting, never kept from construction.
    const QColor color = VelmoraTheme::withOpacity(VelmoraTheme::color(m_role, this), m_opacity);
    // setPalette() asks for another repaint, so without this check each paint would lead to the
    // next.
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPalette(p);
    }
    QLabel::paintEvent(event);
}

} // namespace velmora

/*
 * Paints a filled disc with a symbol at its centre, reading both theme colours at each paint so
 * that a repaint picks up a changed appearance. The widget has a fixed size and stays out of focus
 * and assistive technology.
 */
#include "ui/kit/VelmoraHeaderIcon.h"

#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

VelmoraHeaderIcon::VelmoraHeaderIcon(const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setFixedSize(32, 32);
    // Decoration: assistive technology passes over it.
    AccessibilityHidden::hide(this);
    setFocusPolicy(Qt::NoFocus);
}

void VelmoraHeaderIcon::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void VelmoraHeaderIcon::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::accentSoft(this));
    painter.drawEllipse(QRectF(0, 0, 32, 32));
    // The square is centred on 16, half the fixed side; a box of 20, for instance, would start at
    // 6.
    const qreal side = SymbolProvider::boxSize(15.5);
    SymbolProvider::paint(painter, QRectF(16 - side / 2, 16 - side / 2, side, side), m_symbol,
                          VelmoraTheme::accentText(this), FontWeight::Semibold);
}

} // namespace velmora

/*
 * Draws one tinted symbol in a fixed square, repainting only when a setter really changes the
 * symbol or its role, so callers may set the same values on every pass.
 */
#include "ui/servicesview/ServiceSymbol.h"

#include "ui/kit/AccessibilityHidden.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

ServiceSymbol::ServiceSymbol(const QString& symbol, qreal textSize, ThemeColor role, FontWeight weight, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_role(role)
    , m_weight(weight)
{
    const int side = qRound(SymbolProvider::boxSize(textSize));
    setFixedSize(side, side);
    // Clicks and hovering pass through to the widget underneath, so a symbol laid over a clickable
    // area does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibilityHidden::hide(this);
}

void ServiceSymbol::setSymbol(const QString& symbol)
{
    if (m_symbol != symbol) {
        m_symbol = symbol;
        update();
    }
}

void ServiceSymbol::setRole(ThemeColor role)
{
    if (m_role != role) {
        m_role = role;
        update();
    }
}

void ServiceSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolProvider::paint(painter, QRectF(rect()), m_symbol, VelmoraTheme::color(m_role, this), m_weight);
}

} // namespace velmora

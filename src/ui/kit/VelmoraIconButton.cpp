/*
 * Paints a round button with a symbol and takes clicks only inside the circle. paintEvent() and
 * hitButton() share circleIn(), so the painted and the clickable shape agree. The colours and the
 * ring come from VelmoraButtonStyle for the current enabled, hover and focus state.
 */
#include "ui/kit/VelmoraIconButton.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraButtonStyle.h"
#include "ui/kit/VelmoraTheme.h"

#include <QEvent>
#include <QPainter>

namespace velmora {

namespace {

constexpr qreal kSide = 30;
constexpr qreal kIconButtonSymbolSize = 13;

QRectF circleIn(const QRect& rect)
{
    // Converted to QRectF first, since QRect::center() rounds to whole pixels: a 30 px side gives
    // 15 here but 14 there.
    const QPointF centre = QRectF(rect).center();
    return {centre.x() - kSide / 2, centre.y() - kSide / 2, kSide, kSide};
}

} // namespace

VelmoraIconButton::VelmoraIconButton(const QString& title, const QString& symbol, QWidget* parent)
    : VelmoraHoverButton(parent)
    , m_symbol(symbol)
{
    setTitle(title);
    setFixedSize(30, 30);
}

void VelmoraIconButton::setTitle(const QString& title)
{
    m_title = title;
    setToolTip(title);
    setAccessibleName(title);
}

void VelmoraIconButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void VelmoraIconButton::paintEvent(QPaintEvent* /*event*/)
{
    const IconButtonLook look = VelmoraButtonStyle::iconLook(isEnabled(), isHovered(), hasFocus());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleIn(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(VelmoraTheme::color(look.fill, this));
    painter.drawEllipse(circle);
    if (look.focusRing) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(VelmoraTheme::info(this), 2.0));
        // A 2 px pen on a path inset by 1 covers radius 13 to 15, so the ring stays within the
        // circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    const qreal side = SymbolProvider::boxSize(kIconButtonSymbolSize);
    SymbolProvider::paint(painter, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                          m_symbol, VelmoraTheme::color(look.symbol, this), FontWeight::Medium);
}

bool VelmoraIconButton::hitButton(const QPoint& pos) const
{
    const QRectF circle = circleIn(rect());
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - circle.center(); // pixel centre
    // Squares are compared, which needs no root. Pixel (15, 0) gives 0.25 + 210.25 = 210.5, within
    // 225, and hits; the corner (0, 0) gives 420.5 and misses.
    return d.x() * d.x() + d.y() * d.y() <= (kSide / 2) * (kSide / 2);
}

} // namespace velmora

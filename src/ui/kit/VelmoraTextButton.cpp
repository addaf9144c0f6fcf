/*
 * Paints and hit-tests a rounded box of fixed height, centred vertically in the widget. The
 * button's state goes to VelmoraButtonStyle::look(), whose answer decides opacity, fill, edge and
 * label colour; painting then runs from back to front, ending with the focus ring. sizeHint() and
 * paintEvent() must measure the content alike, and hitButton() must keep the same box as
 * paintEvent().
 */
#include "ui/kit/VelmoraTextButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraButtonStyle.h"
#include "ui/kit/VelmoraTheme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kHeight = 30;
constexpr qreal kPadding = 14;
constexpr qreal kRadius = 9;
constexpr qreal kTextButtonSpacing = 7;
constexpr qreal kSymbolSize = 13;

} // namespace

VelmoraTextButton::VelmoraTextButton(bool primary, const QString& title, const QString& systemImage, QWidget* parent)
    : VelmoraHoverButton(parent)
    , m_primary(primary)
    , m_systemImage(systemImage)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
}

void VelmoraTextButton::setSystemImage(const QString& symbol)
{
    m_systemImage = symbol;
    // Gaining or losing a symbol changes the width hint, so the layout has to ask again.
    updateGeometry();
    update();
}

QFont VelmoraTextButton::titleFont() const
{
    return VelmoraTheme::ui(14.5, m_primary ? FontWeight::Semibold : FontWeight::Medium);
}

QSize VelmoraTextButton::sizeHint() const
{
    qreal width = QFontMetricsF(titleFont()).horizontalAdvance(text());
    if (!m_systemImage.isEmpty()) {
        width += SymbolProvider::boxSize(kSymbolSize) + kTextButtonSpacing;
    }
    // A title 60 wide without a symbol asks for 60 + 28 = 88 by 30.
    return {static_cast<int>(std::ceil(width + 2 * kPadding)), static_cast<int>(kHeight)};
}

void VelmoraTextButton::paintEvent(QPaintEvent* /*event*/)
{
    const ButtonLook look = VelmoraButtonStyle::look(m_primary, isEnabled(), isHovered(), isDown());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);

    // In a widget 40 px high the box starts at y = 5.
    const QRectF box(0, (height() - kHeight) / 2, width(), kHeight);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    if (look.accentFill) {
        painter.fillPath(shape, VelmoraTheme::accentGradient(box));
    } else {
        painter.fillPath(shape, VelmoraTheme::color(look.fill, this));
    }
    // A 1 px pen straddles its path, so the half-pixel inset keeps the whole stroke inside the
    // box; the radius shrinks with it to stay concentric.
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    painter.strokePath(edge, QPen(VelmoraTheme::color(look.edge, this), 1.0));

    const QColor labelColor = VelmoraTheme::color(look.label, this);
    const QFont font = titleFont();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal symbolSide = m_systemImage.isEmpty() ? 0 : SymbolProvider::boxSize(kSymbolSize);
    const qreal contentWidth = textWidth + (symbolSide > 0 ? symbolSide + kTextButtonSpacing : 0);
    // Centres symbol and title as one group: content 80 wide in a width of 120 starts at 20.
    // Content too wide for that starts at the padding, 14, and runs over on the right only.
    qreal x = std::max(kPadding, (width() - contentWidth) / 2);
    if (symbolSide > 0) {
        SymbolProvider::paint(painter, QRectF(x, box.center().y() - symbolSide / 2, symbolSide, symbolSide),
                              m_systemImage, labelColor, FontWeight::Semibold);
        x += symbolSide + kTextButtonSpacing;
    }
    painter.setFont(font);
    painter.setPen(labelColor);
    // The text may use half of the right padding before it is clipped, which leaves a little slack
    // when the button is tight.
    painter.drawText(QRectF(x, box.top(), width() - x - kPadding / 2, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // Inside the edge; on the accent fill it is light and set in further, with the fill on both sides.
        painter.setOpacity(1.0);
        if (look.accentFill) {
            Surfaces::focusRing(painter, box.adjusted(2, 2, -2, -2), VelmoraTheme::onAccent(this), kRadius - 2);
        } else {
            Surfaces::focusRing(painter, box.adjusted(1, 1, -1, -1), VelmoraTheme::info(this), kRadius - 1);
        }
    }
}

bool VelmoraTextButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, (height() - kHeight) / 2, width(), kHeight), kRadius, kRadius);
    // Presses in the cut corners, or in the strips above and below the box, do not count.
    return shape.contains(QPointF(pos));
}

} // namespace velmora

/*
 * Paints a flat button from a Look: an optional chip, a focus ring, then symbol and title in one
 * colour. sizeHint and paintEvent share titleFont and symbolBox, so the measured and the painted
 * content agree; a change to spacing or padding must be made in both.
 */
#include "ui/editor/EditorButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

EditorButton::EditorButton(const QString& title, const Look& look, QWidget* parent)
    : VelmoraHoverButton(parent)
    , m_look(look)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (m_look.fixedSize) {
        setFixedSize(*m_look.fixedSize);
    }
}

void EditorButton::setSymbol(const QString& symbol)
{
    if (symbol == m_look.symbol) {
        return;
    }
    m_look.symbol = symbol;
    update();
}

QFont EditorButton::titleFont() const
{
    return VelmoraTheme::ui(m_look.titleSize, m_look.titleWeight);
}

qreal EditorButton::symbolBox() const
{
    return m_look.symbol.isEmpty() ? 0 : SymbolProvider::boxSize(m_look.symbolSize);
}

// A title 40.3 wide and 16 high with padding 12, 6, 12, 6 gives 41 + 24 = 65 by 16 + 12 = 28. A
// symbol box of 14 with spacing 4 makes the content 58.3 wide, so 59 + 24 = 83. A fixed size
// overrides the measurement.
QSize EditorButton::sizeHint() const
{
    if (m_look.fixedSize) {
        return *m_look.fixedSize;
    }
    const QFontMetricsF metrics(titleFont());
    qreal width = symbolBox();
    qreal height = symbolBox();
    if (!text().isEmpty()) {
        width += (width > 0 ? m_look.spacing : 0) + metrics.horizontalAdvance(text());
        height = std::max(height, metrics.height());
    }
    return QSize(int(std::ceil(width)) + m_look.padding.left() + m_look.padding.right(),
                 int(std::ceil(height)) + m_look.padding.top() + m_look.padding.bottom());
}

void EditorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_look.chip) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, VelmoraTheme::surface(this));
        Surfaces::border(painter, rect(), VelmoraTheme::border(this), 12);
    }
    if (hasFocus()) {
        // A chip's ring lies inside its outline.
        const QRectF ring = m_look.chip ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect());
        Surfaces::focusRing(painter, ring, VelmoraTheme::info(this), m_look.chip ? 11 : std::min(8.0, height() / 2.0));
    }
    // Set after the chip and the ring are drawn, so being pressed or disabled fades the symbol and
    // title but not their background.
    painter.setOpacity(isDown() ? 0.7 : (isEnabled() ? 1.0 : 0.4));
    const QColor color = VelmoraTheme::color(m_look.role, this);
    const QSize content = sizeHint() - QSize(m_look.padding.left() + m_look.padding.right(),
                                             m_look.padding.top() + m_look.padding.bottom());
    // Content is centred; a stretched button (the add-folder row) keeps it at the leading edge instead.
    const bool leading = width() > sizeHint().width() + 4 && !m_look.fixedSize;
    qreal x = leading ? m_look.padding.left() : (width() - content.width()) / 2.0;
    const qreal box = symbolBox();
    if (box > 0) {
        const QRectF symbolRect(x, (height() - box) / 2.0, box, box);
        SymbolProvider::paint(painter, symbolRect, m_look.symbol, color, m_look.symbolWeight);
        x += box + m_look.spacing;
    }
    if (!text().isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace velmora

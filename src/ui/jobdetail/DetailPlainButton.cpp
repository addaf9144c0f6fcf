/*
 * Paints a flat button from a stored symbol, colour role and font, with the title kept in the base
 * class's text. The size hint and the paint code both reserve the ring margins and both take the
 * symbol's side from `SymbolProvider::boxSize`, so a change to one needs the same change in the
 * other. Clicks, key presses and the pressed state come from QAbstractButton.
 */
#include "ui/jobdetail/DetailPlainButton.h"

#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QPainter>

namespace velmora {

namespace {
constexpr int kPlainButtonSpacing = 4;
// Room around the symbol and title for the focus ring, so it never crosses them.
constexpr int kRingPadX = 6;
constexpr int kRingPadY = 3;
}

// A default-constructed font stands for "none given", so a font equal to the application's default
// is replaced by the 12-point medium one as well.
DetailPlainButton::DetailPlainButton(const QString& symbol, const QString& title, ThemeColor role, qreal symbolSize,
                                     QFont titleFont, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_role(role)
    , m_symbolSize(symbolSize)
    , m_titleFont(titleFont == QFont() ? VelmoraTheme::ui(12, FontWeight::Medium) : std::move(titleFont))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void DetailPlainButton::setSymbol(const QString& symbol)
{
    // Going from no symbol to one, or back, changes the width, so the layout is told as well as
    // the painter.
    if (m_symbol != symbol) {
        m_symbol = symbol;
        updateGeometry();
        update();
    }
}

QSize DetailPlainButton::sizeHint() const
{
    const QFontMetrics metrics(m_titleFont);
    const int symbolSide = m_symbol.isEmpty() ? 0 : qRound(SymbolProvider::boxSize(m_symbolSize));
    // A symbol side of 13 and a title 24 wide give 13 + 4 + 24 + 12 = 53; without a symbol it is
    // 24 + 12 = 36, as the gap is dropped.
    const int width = symbolSide + (symbolSide > 0 && !text().isEmpty() ? kPlainButtonSpacing : 0) +
                      metrics.horizontalAdvance(text()) + 2 * kRingPadX;
    return {width, std::max(symbolSide, metrics.height()) + 2 * kRingPadY};
}

void DetailPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = VelmoraTheme::color(m_role, this);
    // Disabled is tested first, so its fade wins over the pressed one.
    if (!isEnabled()) {
        color = VelmoraTheme::withOpacity(color, 0.4);
    } else if (isDown()) {
        color = VelmoraTheme::withOpacity(color, 0.6);
    }
    qreal x = kRingPadX;
    if (!m_symbol.isEmpty()) {
        const qreal side = SymbolProvider::boxSize(m_symbolSize);
        SymbolProvider::paint(painter, QRectF(x, (height() - side) / 2.0, side, side), m_symbol, color,
                              FontWeight::Semibold);
        x += side + kPlainButtonSpacing;
    }
    painter.setFont(m_titleFont);
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeading | Qt::AlignVCenter, text());
    if (hasFocus()) {
        Surfaces::focusRing(painter, QRectF(rect()), VelmoraTheme::info(this), 6);
    }
}

} // namespace velmora

/*
 * Draws one dashboard figure as a stack of text lines: a caption, a value with an optional symbol
 * before it, and an optional detail line. setTile stores the data and asks for a new layout and
 * repaint. The size hints and paintEvent build on the same fonts, spacing and valueOffset, so a
 * change to one must be made in the others or text will be cut or misplaced. Text wider than the
 * widget is elided on the right.
 */
#include "ui/dashboard/HeroTileView.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

constexpr qreal kTileLineSpacing = 4;
constexpr qreal kIconGap = 5;

QFont tileLabelFont()
{
    return VelmoraTheme::ui(12.5, FontWeight::Medium);
}
QFont valueFont()
{
    return VelmoraTheme::ui(27.5, FontWeight::Semibold);
}
QFont detailFont()
{
    return VelmoraTheme::ui(12.5);
}
qreal iconSide(const DashboardHero::Tile& tile)
{
    // Zero stands for "no symbol": valueOffset then drops the gap too, and paintEvent skips the
    // drawing.
    return tile.icon.isEmpty() ? 0 : SymbolProvider::boxSize(15.5);
}
QColor tint(ThemeTint t, const QWidget* context)
{
    return VelmoraTheme::withOpacity(VelmoraTheme::color(t.color, context), t.opacity);
}

} // namespace

HeroTileView::HeroTileView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heroTileView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeroTileView::setTile(const DashboardHero::Tile& tile)
{
    // An equal tile costs neither a layout pass nor a repaint.
    if (tile == m_tile) {
        return;
    }
    m_tile = tile;
    setAccessibleName(tile.accessibleName());
    // The size hint depends on the texts and on whether there is a detail line, so the layout has
    // to ask for it again.
    updateGeometry();
    update();
}

qreal HeroTileView::valueOffset() const
{
    const qreal icon = iconSide(m_tile);
    return icon > 0 ? icon + kIconGap : 0;
}

int HeroTileView::wholeFigureWidth() const
{
    const qreal valueLine = valueOffset() + QFontMetricsF(valueFont()).horizontalAdvance(m_tile.value);
    // Rounded up, since a layout works in whole pixels: an advance of 80.2 needs 81.
    return static_cast<int>(
        std::ceil(std::max(QFontMetricsF(tileLabelFont()).horizontalAdvance(m_tile.label), valueLine)));
}

QString HeroTileView::displayedValue() const
{
    // A widget narrower than the symbol and its gap would give a negative width, so it counts as
    // 0. The extra half pixel below keeps a value that just fits from being elided through
    // rounding.
    const qreal available = std::max<qreal>(0, width() - valueOffset());
    return QFontMetricsF(valueFont()).elidedText(m_tile.value, Qt::ElideRight, available + 0.5);
}

QSize HeroTileView::sizeHint() const
{
    const QFontMetricsF label(tileLabelFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF detail(detailFont());
    const qreal width =
        std::max<qreal>(wholeFigureWidth(), m_tile.detail ? detail.horizontalAdvance(*m_tile.detail) : 0.0);
    // These are the steps by which paintEvent moves y down; the detail line adds its spacing only
    // when it exists.
    qreal height = label.height() + kTileLineSpacing + value.height();
    if (m_tile.detail) {
        height += kTileLineSpacing + detail.height();
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize HeroTileView::minimumSizeHint() const
{
    // The width may shrink far below the texts because they elide, but the height may not, as the
    // lines do not wrap.
    return {10, sizeHint().height()};
}

void HeroTileView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF label(tileLabelFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF detail(detailFont());
    const qreal w = width();
    qreal y = 0;

    painter.setFont(tileLabelFont());
    painter.setPen(VelmoraTheme::textSecondary(this));
    painter.drawText(QRectF(0, y, w, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label.elidedText(m_tile.label, Qt::ElideRight, w + 0.5));
    y += label.height() + kTileLineSpacing;

    const QColor valueColor = tint(m_tile.valueColor, this);
    const qreal icon = iconSide(m_tile);
    if (icon > 0) {
        // The symbol is centred on the height of the value line and shares the value's colour.
        SymbolProvider::paint(painter, QRectF(0, y + (value.height() - icon) / 2, icon, icon), m_tile.icon, valueColor,
                              FontWeight::Semibold);
    }
    const qreal x = valueOffset();
    painter.setFont(valueFont());
    painter.setPen(valueColor);
    painter.drawText(QRectF(x, y, std::max<qreal>(0, w - x), value.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     displayedValue());
    y += value.height() + kTileLineSpacing;

    if (m_tile.detail) {
        painter.setFont(detailFont());
        painter.setPen(tint(m_tile.detailColor, this));
        painter.drawText(QRectF(0, y, w, detail.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         detail.elidedText(*m_tile.detail, Qt::ElideRight, w + 0.5));
    }
}

} // namespace velmora

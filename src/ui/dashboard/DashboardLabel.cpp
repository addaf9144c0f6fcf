/*
 * Measures and paints one line of text with an optional symbol before it. Setters that can change
 * the natural size tell the layout as well as repainting, while colour and alignment only repaint.
 * Measuring and painting use the same font, symbol box and gap, so those parts must change
 * together or the text will be cut or misplaced.
 */
#include "ui/dashboard/DashboardLabel.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

DashboardLabel::DashboardLabel(const QFont& font, ThemeTint color, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_font(font)
    , m_color(color)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void DashboardLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void DashboardLabel::setColor(ThemeTint color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void DashboardLabel::setSymbol(const QString& symbol, qreal size, FontWeight weight, ThemeTint color, qreal spacing)
{
    m_symbol = symbol;
    m_symbolSize = size;
    m_symbolWeight = weight;
    m_symbolColor = color;
    m_spacing = spacing;
    updateGeometry();
    update();
}

// Preferred lets a layout shrink the label below its size hint, down to the minimum hint; Fixed
// holds it at the hint.
void DashboardLabel::setElidable(bool elidable)
{
    m_elidable = elidable;
    setSizePolicy(elidable ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void DashboardLabel::setTrailingAligned(bool trailing)
{
    m_trailing = trailing;
    update();
}

// Zero stands for no symbol, and callers test it to decide whether the gap applies.
qreal DashboardLabel::leadingWidth() const
{
    return m_symbol.isEmpty() ? 0 : SymbolProvider::boxSize(m_symbolSize);
}

QSize DashboardLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const qreal lead = leadingWidth();
    const qreal text = m_text.isEmpty() ? 0 : metrics.horizontalAdvance(m_text);
    // The gap counts only between a symbol and a text. A 16 px symbol, a gap of 8 and a text of
    // 40.3 make 64.3, rounded up to 65.
    const qreal width = lead + (lead > 0 && text > 0 ? m_spacing : 0) + text;
    const qreal height = std::max(lead, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize DashboardLabel::minimumSizeHint() const
{
    if (!m_elidable) {
        return sizeHint();
    }
    // An elidable label may lose its whole text but keeps its symbol and its full height.
    return {static_cast<int>(std::ceil(leadingWidth())), sizeHint().height()};
}

QString DashboardLabel::displayedText() const
{
    if (!m_elidable) {
        return m_text;
    }
    const qreal lead = leadingWidth();
    const qreal available = width() - lead - (lead > 0 ? m_spacing : 0);
    // The half pixel of slack keeps rounding from eliding a text that just fits; a negative
    // remainder counts as zero.
    return QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, available) + 0.5);
}

void DashboardLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString shown = displayedText();
    const QFontMetricsF metrics(m_font);
    const qreal lead = leadingWidth();
    const qreal textWidth = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    const qreal content = lead + (lead > 0 && textWidth > 0 ? m_spacing : 0) + textWidth;
    // Content wider than the label starts at 0 instead of running off the leading edge. At width
    // 100 with content of 64, it starts at 36.
    qreal x = m_trailing ? std::max<qreal>(0, width() - content) : 0;
    if (lead > 0) {
        const QRectF box(x, (height() - lead) / 2, lead, lead);
        const QColor tint = VelmoraTheme::withOpacity(VelmoraTheme::color(m_symbolColor.color, this),
                                                      m_symbolColor.opacity);
        SymbolProvider::paint(painter, box, m_symbol, tint, m_symbolWeight);
        x += lead + m_spacing;
    }
    if (!shown.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(VelmoraTheme::withOpacity(VelmoraTheme::color(m_color.color, this), m_color.opacity));
        painter.drawText(QRectF(x, 0, std::max<qreal>(0, width() - x), height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

} // namespace velmora

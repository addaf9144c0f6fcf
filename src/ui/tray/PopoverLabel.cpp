/*
 * Measures and draws an optional leading symbol or dot followed by one line of text. The static
 * contentSize() and paintContent() do the work from a style and a text alone, so PopoverButton can
 * use them without owning a label. Both take the leading space from leadingWidth(), which keeps
 * the measured and the painted layout in step.
 */
#include "ui/tray/PopoverLabel.h"

#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velmora {

namespace {

qreal leadingWidth(const PopoverLabelStyle& style)
{
    // A dot wins when the style sets both a dot and a symbol, as it does in paintContent().
    if (style.dotDiameter > 0) {
        return style.dotDiameter;
    }
    return style.symbol.isEmpty() ? 0 : SymbolProvider::boxSize(style.symbolSize);
}

} // namespace

PopoverLabel::PopoverLabel(const PopoverLabelStyle& style, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void PopoverLabel::setText(const QString& text)
{
    // An unchanged text costs no new layout or repaint.
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize PopoverLabel::sizeHint() const
{
    const QSizeF size = contentSize(m_style, m_text);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSizeF PopoverLabel::contentSize(const PopoverLabelStyle& style, const QString& text)
{
    const qreal leading = leadingWidth(style);
    const QFontMetricsF metrics(style.font);
    const qreal textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    // The gap counts only between two visible parts: a 12 wide dot, spacing 4 and a 30 wide text
    // give 46, while the dot alone gives 12.
    const qreal gap = leading > 0 && textWidth > 0 ? style.spacing : 0;
    const qreal height = std::max(leading, text.isEmpty() ? 0 : metrics.height());
    return {leading + gap + textWidth, height};
}

void PopoverLabel::paintContent(QPainter& painter, const QRectF& rect, const PopoverLabelStyle& style,
                                const QString& text, const QWidget* context)
{
    // Pen, brush and font go back to the caller's at the end, because a button paints its focus
    // ring with the same painter afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = rect.left();
    const qreal leading = leadingWidth(style);
    if (leading > 0) {
        const QRectF box(x, rect.center().y() - leading / 2, leading, leading);
        const QColor color = VelmoraTheme::color(style.leadingColor, context);
        if (style.dotDiameter > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(box);
        } else {
            SymbolProvider::paint(painter, box, style.symbol, color, style.symbolWeight);
        }
        x += leading + (text.isEmpty() ? 0 : style.spacing);
    }
    if (!text.isEmpty()) {
        const QRectF textRect(x, rect.top(), std::max<qreal>(0, rect.right() - x), rect.height());
        const QFontMetricsF metrics(style.font);
        // The extra half pixel keeps a tiny rounding difference from cutting a text that just
        // fits.
        const QString shown = metrics.elidedText(text, Qt::ElideRight, textRect.width() + 0.5, Qt::TextSingleLine);
        painter.setFont(style.font);
        painter.setPen(VelmoraTheme::color(style.textColor, context));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter.restore();
}

void PopoverLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintContent(painter, QRectF(rect()), m_style, m_text, this);
}

} // namespace velmora

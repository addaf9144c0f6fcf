/*
 * Paints a single strip under the schedule matrix. Without a footer it spreads the idle labels
 * over the width; with one it writes, from left to right, the title, the counts, an optional empty
 * text, the entries and an optional closing text. drawText and drawDot each return the x where the
 * next piece starts, which carries the layout along the line. Painting also records the area of
 * each entry, and event looks up tooltips in those areas, so they match what was last painted.
 */
#include "ui/dashboard/ScheduleMatrixFooter.h"

#include "core/present/dashboard/ScheduleOverview.h"
#include "ui/kit/VelmoraTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace velmora {

namespace {

constexpr int kIdleHeight = 19;
constexpr int kHoverHeight = 26;
constexpr qreal kItemSpacing = 10;
constexpr qreal kFooterDot = 5;
constexpr qreal kDotGap = 4;

/** Paints `text` at x, vertically centred; returns the x after it. */
qreal drawText(QPainter& painter, qreal x, qreal height, const QFont& font, const QColor& color, const QString& text)
{
    const QFontMetricsF metrics(font);
    const qreal w = metrics.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(color);
    // The spare pixel in the rectangle keeps rounding from cutting the last glyph. The returned x
    // leaves it out, so it does not add up along the line.
    painter.drawText(QRectF(x, 0, w + 1, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    return x + w;
}

qreal drawDot(QPainter& painter, qreal x, qreal height, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Centred vertically: at a height of 26 the dot's top is at (26 - 5) / 2 = 10.5. The next text
    // starts 9 after x, the dot plus its gap.
    painter.drawEllipse(QRectF(x, (height - kFooterDot) / 2, kFooterDot, kFooterDot));
    return x + kFooterDot + kDotGap;
}

} // namespace

ScheduleMatrixFooter::ScheduleMatrixFooter(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scheduleFooterWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kIdleHeight);
}

void ScheduleMatrixFooter::setFooter(const std::optional<ScheduleHover::Footer>& footer)
{
    if (footer == m_footer) {
        return;
    }
    m_footer = footer;
    // The strip grows from 19 to 26 pixels while it describes something, and the size hints follow
    // the same choice.
    setFixedHeight(footer ? kHoverHeight : kIdleHeight);
    update();
}

QSize ScheduleMatrixFooter::sizeHint() const
{
    return {200, m_footer ? kHoverHeight : kIdleHeight};
}

QSize ScheduleMatrixFooter::minimumSizeHint() const
{
    return {0, m_footer ? kHoverHeight : kIdleHeight};
}

void ScheduleMatrixFooter::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Areas from the previous paint would give tooltips for entries that are gone; the idle state
    // leaves the list empty.
    m_entryRects.clear();
    const QColor tertiary = VelmoraTheme::textTertiary(this);
    const qreal h = height();
    if (!m_footer) {
        const QFont font = VelmoraTheme::ui(12);
        const QFontMetricsF metrics(font);
        const QStringList labels = ScheduleOverview::idleFooterLabels();
        qreal total = 0;
        for (const QString& label : labels) {
            total += metrics.horizontalAdvance(label);
        }
        // The free width is shared between the labels, so the first touches the left edge and the
        // last the right. With five labels taking 120 of 200 pixels, each gap is 80 / 4 = 20.
        // Labels too wide for the strip get no gap.
        const qreal gap = std::max<qreal>(0, width() - total) / (labels.size() - 1);
        qreal x = 0;
        for (const QString& label : labels) {
            x = drawText(painter, x, h, font, tertiary, label) + gap;
        }
        return;
    }

    qreal x = drawText(painter, 0, h, VelmoraTheme::mono(12, FontWeight::Medium), VelmoraTheme::textSecondary(this),
                       m_footer->title) +
              kItemSpacing;
    for (const auto& [status, text] : m_footer->columnCounts) {
        x = drawDot(painter, x, h, VelmoraTheme::color(color(status), this));
        x = drawText(painter, x, h, VelmoraTheme::ui(12, FontWeight::Medium), tertiary, text) + kItemSpacing;
    }
    if (m_footer->emptyText) {
        drawText(painter, x, h, VelmoraTheme::ui(12), tertiary, *m_footer->emptyText);
    }
    for (const ScheduleHover::Entry& entry : m_footer->entries) {
        const qreal start = x;
        x = drawDot(painter, x, h,
                    VelmoraTheme::withOpacity(VelmoraTheme::color(entry.color.color, this), entry.color.opacity));
        x = drawText(painter, x, h, VelmoraTheme::ui(12, FontWeight::Medium), VelmoraTheme::textPrimary(this),
                     entry.jobName) +
            kDotGap;
        x = drawText(painter, x, h, VelmoraTheme::mono(11.5), tertiary, entry.detail);
        // The area takes in the dot, name and detail over the full height, but not the spacing
        // after them, so no tooltip shows between two entries.
        m_entryRects.append({QRectF(start, 0, x - start, h), entry.tooltip()});
        x += kItemSpacing;
    }
    if (m_footer->moreText) {
        drawText(painter, x, h, VelmoraTheme::ui(12), tertiary, *m_footer->moreText);
    }
}

bool ScheduleMatrixFooter::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& [area, text] : std::as_const(m_entryRects)) {
            if (area.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), text, this);
                return true;
            }
        }
        // Between entries an open tooltip is closed, and ignoring the event lets it go on to the
        // parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace velmora

/*
 * Draws one column per day, stacked by runtime, and keeps track of the day under the pointer.
 * DailyAIUsageChart supplies the measures, segments() turns them into coloured rectangles, and
 * paintEvent() clips, fills and outlines these. A mouse move is turned into a list position and
 * then into that bucket's own `index`, which is what the hover state holds. Hover changes go
 * through setHoveredIndex(), which refreshes the tooltip, repaints and emits the signal.
 */
#include "ui/kit/DailyAIUsageBars.h"

#include "core/present/charts/DailyAIUsageChart.h"
#include "ui/kit/VelmoraTheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora {

DailyAIUsageBars::DailyAIUsageBars(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dailyAIUsageBars"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(int(DailyAIUsageChart::chartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(DailyAIUsageChart::helpText(m_buckets, m_hoveredIndex));
}

QSize DailyAIUsageBars::sizeHint() const
{
    return {320, int(DailyAIUsageChart::chartHeight)};
}

void DailyAIUsageBars::setBuckets(const QList<DailyAIUsageBucket>& buckets)
{
    m_buckets = buckets;
    // The hovered index is kept when the data changes, so the text has to be rebuilt from the new
    // buckets.
    setToolTip(DailyAIUsageChart::helpText(m_buckets, m_hoveredIndex));
    update();
}

void DailyAIUsageBars::setHoveredIndex(std::optional<int> index)
{
    // Moves within one column arrive in quick succession and end here. It also stops a loop when a
    // listener writes the same index back.
    if (m_hoveredIndex == index) {
        return;
    }
    m_hoveredIndex = index;
    setToolTip(DailyAIUsageChart::helpText(m_buckets, m_hoveredIndex));
    update();
    emit hoveredIndexChanged();
}

ThemeColor DailyAIUsageBars::runtimeColor(AIRuntimeKind kind)
{
    switch (kind) {
    case AIRuntimeKind::Claude:
        return ThemeColor::Info;
    case AIRuntimeKind::Hermes:
        return ThemeColor::Warn;
    case AIRuntimeKind::Codex:
        return ThemeColor::Success;
    case AIRuntimeKind::Bash:
        return ThemeColor::TextSecondary;
    }
    // Reached only by a value outside the cases above. As the switch has no default label,
    // compilers can warn when a new kind is not handled.
    return ThemeColor::TextSecondary;
}

ThemeColor DailyAIUsageBars::dominantColor(const DailyAIUsageBucket& bucket)
{
    const QList<RuntimeTokenBreakdownEntry> entries = bucket.runtimeEntries();
    // The first entry is taken for the largest, so this depends on the order in which
    // runtimeEntries() lists them.
    return entries.isEmpty() ? ThemeColor::Border : runtimeColor(entries.first().kind);
}

QList<DailyAIUsageBars::Segment> DailyAIUsageBars::segments(qsizetype position) const
{
    if (position < 0 || position >= m_buckets.size()) {
        return {};
    }
    const DailyAIUsageBucket& bucket = m_buckets[position];
    const double columnWidth = DailyAIUsageChart::columnWidth(width(), m_buckets.size());
    const double left = double(position) * (columnWidth + DailyAIUsageChart::columnSpacing);
    const qint64 dayTokens = bucket.totalTokens();
    // Heights are scaled against the largest day in the list, so replacing the buckets can change
    // the height of each bar.
    const double barHeight = DailyAIUsageChart::barHeight(dayTokens, DailyAIUsageChart::maxTokens(m_buckets));
    const double bottom = height();
    // Without tokens there are no shares to divide the bar by, so the day gets a single rectangle.
    if (dayTokens <= 0) {
        return {{QRectF(left, bottom - barHeight, columnWidth, barHeight), dominantColor(bucket)}};
    }
    // Segments stack downwards from the bar's top; rounding up to 1 px may let them pass the frame.
    QList<Segment> result;
    double top = bottom - barHeight;
    for (const RuntimeTokenBreakdownEntry& entry : bucket.stackedRuntimeEntries()) {
        const double segmentHeight = DailyAIUsageChart::segmentHeight(barHeight, entry.tokens, dayTokens);
        result.append({QRectF(left, top, columnWidth, segmentHeight), runtimeColor(entry.kind)});
        top += segmentHeight;
    }
    return result;
}

void DailyAIUsageBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (qsizetype position = 0; position < m_buckets.size(); ++position) {
        // Compares the bucket's own index, not its place in the list; an unset hover matches no
        // bucket.
        const bool hovered = m_hoveredIndex == m_buckets[position].index;
        const QList<Segment> parts = segments(position);
        QRectF frame;
        painter.save();
        if (!parts.isEmpty()) {
            // The stack is framed to the bar's height.
            frame = parts.first().rect;
            const double barHeight = DailyAIUsageChart::barHeight(
                m_buckets[position].totalTokens(), DailyAIUsageChart::maxTokens(m_buckets));
            // The first segment gives left, top and width, and the height becomes that of the
            // whole bar. Example: in a 10 px bar, shares of 9.8 and 0.2 px become 9.8 and 1,
            // together 10.8, and the clip cuts off the extra 0.8.
            frame.setHeight(barHeight);
            painter.setClipRect(frame);
        }
        const bool withTokens = m_buckets[position].totalTokens() > 0;
        for (const Segment& part : parts) {
            const QColor color = VelmoraTheme::color(part.color, this);
            painter.fillRect(part.rect, withTokens && hovered ? VelmoraTheme::withOpacity(color, 0.85) : color);
        }
        // Ends this column's clip, so the outlines and the next column start without it.
        painter.restore();
        if (!withTokens && !parts.isEmpty()) {
            // A day without tokens is a muted stub; its outline keeps it from vanishing on a light panel.
            painter.setPen(QPen(VelmoraTheme::borderStrong(this), 1));
            painter.setBrush(Qt::NoBrush);
            for (const Segment& part : parts) {
                painter.drawRect(part.rect.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
        if (withTokens && hovered) {
            painter.setPen(QPen(VelmoraTheme::textPrimary(this), 1));
            painter.setBrush(Qt::NoBrush);
            // A 1 px pen is centred on its line; half a pixel inwards, the outline fills the bar's
            // outermost pixels and stays inside it.
            painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void DailyAIUsageBars::mouseMoveEvent(QMouseEvent* event)
{
    updateHoveredIndex(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void DailyAIUsageBars::leaveEvent(QEvent* event)
{
    setHoveredIndex(std::nullopt);
    QWidget::leaveEvent(event);
}

void DailyAIUsageBars::updateHoveredIndex(double x)
{
    const auto position = DailyAIUsageChart::hoveredPosition(x, width(), m_buckets.size());
    // Where the chart finds no column for this x, the last hovered day stays; leaving the widget
    // is what clears it.
    if (!position) {
        return;
    }
    setHoveredIndex(m_buckets[*position].index);
}

} // namespace velmora

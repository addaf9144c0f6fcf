#pragma once

#include "core/present/charts/DailyAIUsageBucket.h"
#include "core/present/theme/ThemePalette.h"

#include <QWidget>

#include <optional>

namespace velmora {

/**
 * Columns of AI tokens per day, each split by runtime, with the hovered day's figures as help text.
 * The hovered day belongs to the panel that shows the chart: it reads `hoveredIndex` and follows
 * `hoveredIndexChanged`.
 */
class DailyAIUsageBars : public QWidget
{
    Q_OBJECT

public:
    explicit DailyAIUsageBars(QWidget* parent = nullptr);

    void setBuckets(const QList<DailyAIUsageBucket>& buckets);
    const QList<DailyAIUsageBucket>& buckets() const { return m_buckets; }

    std::optional<int> hoveredIndex() const { return m_hoveredIndex; }
    void setHoveredIndex(std::optional<int> index);

    static ThemeColor runtimeColor(AIRuntimeKind kind);
    /** The colour of the day's largest runtime; `border` for a day without any. */
    static ThemeColor dominantColor(const DailyAIUsageBucket& bucket);

    /** The rectangles of one day's bar from top to bottom with their colours, in widget coordinates. */
    struct Segment
    {
        QRectF rect;
        ThemeColor color;
    };
    QList<Segment> segments(qsizetype position) const;

    QSize sizeHint() const override;

signals:
    void hoveredIndexChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateHoveredIndex(double x);

    QList<DailyAIUsageBucket> m_buckets;
    std::optional<int> m_hoveredIndex;
};

} // namespace velmora

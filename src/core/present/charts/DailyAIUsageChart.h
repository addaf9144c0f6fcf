#pragma once

#include "core/present/charts/DailyAIUsageBucket.h"

#include <QString>

#include <optional>

namespace velmora {

/** Texts and geometry of the daily AI usage bars, apart from painting. */
class DailyAIUsageChart
{
public:
    static constexpr double chartHeight = 96;
    static constexpr double fullBarHeight = 86;
    static constexpr double columnSpacing = 4;

    /** "$0" for exactly 0, else printf "$%.4f" under 0.01, "$%.2f" under 1, "$%.1f" from 1 on. */
    static QString costText(double usd);
    /** printf "%.1fM" from a million, "%.1fk" from a thousand, else the plain integer. */
    static QString compactNumber(qint64 value);

    /** The largest day total, at least 1, so an empty chart never divides by zero. */
    static qint64 maxTokens(const QList<DailyAIUsageBucket>& buckets);
    /** (width − gaps) ÷ n, at least 3; 3 with no buckets. */
    static double columnWidth(double totalWidth, qsizetype count);
    /** 2 for a day without tokens, else its share of the full height, at least 3. */
    static double barHeight(qint64 dayTokens, qint64 maxTokens);
    /** A runtime's part of the bar, at least 1; 0 when the day has no tokens. */
    static double segmentHeight(double barHeight, qint64 tokens, qint64 dayTokens);

    /** The position of the bucket under x on a chart `width` wide; nothing with no buckets. */
    static std::optional<qsizetype> hoveredPosition(double x, double width, qsizetype count);

    /** The day's help text, e.g. "3/14 · 12.3kトークン · $0.42 · 5回実行 · Claude 10.1k, Codex 2.2k". */
    static QString tooltipText(const DailyAIUsageBucket& bucket);
    /** The tooltip of the bucket whose index is hovered, else the chart's own help text. */
    static QString helpText(const QList<DailyAIUsageBucket>& buckets, std::optional<int> hoveredIndex);
};

} // namespace velmora

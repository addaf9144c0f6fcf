/*
 * Turns day buckets into bar sizes, a hover position and Japanese help texts, without keeping any
 * state. Heights build on each other: the largest day total scales each bar, and the bar's height
 * is then split among its runtimes. Small minimum sizes keep narrow columns and tiny shares
 * visible.
 */
#include "core/present/charts/DailyAIUsageChart.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// The range is picked before rounding, so 0.999 reads "$1.00", with two decimals.
QString DailyAIUsageChart::costText(double usd)
{
    if (usd == 0) {
        return QStringLiteral("$0");
    }
    if (usd < 0.01) {
        return u'$' + VelmoraFormat::printfFixed(usd, 4);
    }
    if (usd < 1) {
        return u'$' + VelmoraFormat::printfFixed(usd, 2);
    }
    return u'$' + VelmoraFormat::printfFixed(usd, 1);
}

QString DailyAIUsageChart::compactNumber(qint64 value)
{
    if (value >= 1'000'000) {
        return VelmoraFormat::printfFixed(double(value) / 1'000'000.0, 1) + u'M';
    }
    if (value >= 1000) {
        return VelmoraFormat::printfFixed(double(value) / 1000.0, 1) + u'k';
    }
    return QString::number(value);
}

qint64 DailyAIUsageChart::maxTokens(const QList<DailyAIUsageBucket>& buckets)
{
    qint64 largest = 1;
    for (const DailyAIUsageBucket& bucket : buckets) {
        largest = std::max(largest, bucket.totalTokens());
    }
    return largest;
}

double DailyAIUsageChart::columnWidth(double totalWidth, qsizetype count)
{
    if (count <= 0) {
        return 3;
    }
    // With 14 columns, 300 wide gives (300 − 13 × 4) ÷ 14, about 17.7; at 20 wide the result would
    // be negative, so 3 is used.
    return std::max((totalWidth - double(count - 1) * columnSpacing) / double(count), 3.0);
}

double DailyAIUsageChart::barHeight(qint64 dayTokens, qint64 maxTokens)
{
    if (dayTokens <= 0) {
        return 2;
    }
    // Half the largest total gives 43 of 86. The minimum of 3 keeps a day with few tokens taller
    // than an empty day's 2.
    return std::max(double(dayTokens) / double(std::max<qint64>(maxTokens, 1)) * fullBarHeight, 3.0);
}

double DailyAIUsageChart::segmentHeight(double barHeight, qint64 tokens, qint64 dayTokens)
{
    if (dayTokens == 0) {
        return 0;
    }
    // Because of the minimum of 1, the segments together can be taller than the bar.
    return std::max(barHeight * double(tokens) / double(dayTokens), 1.0);
}

std::optional<qsizetype> DailyAIUsageChart::hoveredPosition(double x, double width, qsizetype count)
{
    if (count <= 0) {
        return std::nullopt;
    }
    // Up to a width of 1, x is taken as a fraction already. At 300 wide with 14 buckets, x = 150
    // gives 0.5 and position 7.
    double fraction = width <= 1 ? x : x / width;
    // Must come before the clamp, which would let NaN through to the integer conversion.
    if (!std::isfinite(fraction)) {
        fraction = 0;
    }
    // Staying below 1 keeps the right edge in the last bucket.
    fraction = std::clamp(fraction, 0.0, 0.999999);
    const auto position = qsizetype(std::floor(double(count) * fraction));
    return std::min(position, count - 1);
}

QString DailyAIUsageChart::tooltipText(const DailyAIUsageBucket& bucket)
{
    QString text = VelmoraFormat::monthDay(bucket.date.date());
    // Runs decide this, not tokens: a day with runs but no tokens still gets the full text.
    if (bucket.runs == 0) {
        return text + QStringLiteral(" · 利用なし");
    }
    text += QStringLiteral(" · ") + compactNumber(bucket.totalTokens()) + QStringLiteral("トークン");
    if (bucket.costUSD > 0) {
        text += QStringLiteral(" · ") + costText(bucket.costUSD);
    }
    text += QStringLiteral(" · ") + QString::number(bucket.runs) + QStringLiteral("回実行");
    const QList<RuntimeTokenBreakdownEntry> entries = bucket.runtimeEntries();
    if (!entries.isEmpty()) {
        QStringList parts;
        for (const RuntimeTokenBreakdownEntry& entry : entries) {
            parts.append(label(entry.kind) + u' ' + compactNumber(entry.tokens));
        }
        text += QStringLiteral(" · ") + parts.join(QStringLiteral(", "));
    }
    return text;
}

QString DailyAIUsageChart::helpText(const QList<DailyAIUsageBucket>& buckets, std::optional<int> hoveredIndex)
{
    if (hoveredIndex) {
        for (const DailyAIUsageBucket& bucket : buckets) {
            // Matches the bucket's own index, not its list position; an index that no bucket has
            // falls through to the general text.
            if (bucket.index == *hoveredIndex) {
                return tooltipText(bucket);
            }
        }
    }
    return QStringLiteral("日別のAIトークン利用量");
}

} // namespace velmora

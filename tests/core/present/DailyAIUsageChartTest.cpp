/*
 * Pins the text and pixel arithmetic behind the daily AI usage chart: short cost and token
 * numbers, the order of runtimes within a day, bar and column sizes, hover lookup and tooltip
 * wording. Days are built by hand through bucketWith and handed to static chart functions. The
 * expected values are exact, rounding ties and minimum sizes included, so even a small change in
 * the arithmetic shows up here.
 */
#include "core/present/charts/DailyAIUsageChart.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

// The day's total goes entirely into inputTokens and is summed before the map is moved into the
// bucket; summing afterwards would read a moved-from hash. The day-wide runs and costUSD stay
// untouched, so a test that needs them must set them itself.
DailyAIUsageBucket bucketWith(QHash<AIRuntimeKind, qint64> tokens, QHash<AIRuntimeKind, qint64> runs = {},
                              QHash<AIRuntimeKind, double> cost = {})
{
    DailyAIUsageBucket bucket;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        bucket.inputTokens += it.value();
    }
    bucket.tokensByRuntime = std::move(tokens);
    bucket.runsByRuntime = std::move(runs);
    bucket.costByRuntime = std::move(cost);
    return bucket;
}

QList<AIRuntimeKind> kinds(const QList<RuntimeTokenBreakdownEntry>& entries)
{
    QList<AIRuntimeKind> result;
    for (const auto& entry : entries) {
        result.append(entry.kind);
    }
    return result;
}

} // namespace

TEST(DailyAIUsageChart, CostAndCompactNumberFollowPrintf)
{
    // The number of decimals depends on the unrounded cost: 0.004 gets four, 0.5 two, 12.345 one.
    // So 0.999 keeps two decimals and reads $1.00, while exactly 1 reads $1.0. Both 0.125 and 6.25
    // are exact in binary, hence true ties, and go to the even digit.
    const struct
    {
        double usd;
        const char* expected;
    } costs[] = {
        {0, "$0"},        {0.004, "$0.0040"}, {0.00001, "$0.0000"}, {0.5, "$0.50"},  {0.125, "$0.12"},
        {12.345, "$12.3"}, {6.25, "$6.2"},     {1, "$1.0"},          {0.999, "$1.00"},
    };
    for (const auto& c : costs) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DailyAIUsageChart::costText(c.usd), QString::fromLatin1(c.expected));
    }
    // The unit is picked before rounding: 999'999 is below a million, so it is divided by 1000 and
    // prints as 1000.0k, not 1.0M. 1250 is the tie 1.25 and goes to the even 1.2k.
    const struct
    {
        qint64 value;
        const char* expected;
    } numbers[] = {
        {0, "0"},           {999, "999"},        {1000, "1.0k"},     {1250, "1.2k"},
        {999'999, "1000.0k"}, {1'000'000, "1.0M"}, {1'500'000, "1.5M"}, {-5, "-5"},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DailyAIUsageChart::compactNumber(c.value), QString::fromLatin1(c.expected));
    }
}

TEST(DailyAIUsageChart, NumbersKeepThePointUnderACommaLocale)
{
    test::CommaLocale german;
    ASSERT_TRUE(test::CommaLocale::active()) << "the comma locale must be in effect for this test to mean anything";
    EXPECT_EQ(DailyAIUsageChart::costText(0.5), QStringLiteral("$0.50"));
    EXPECT_EQ(DailyAIUsageChart::compactNumber(1500), QStringLiteral("1.5k"));
}

TEST(DailyAIUsageBucket, RuntimeEntriesSortAndStack)
{
    using K = AIRuntimeKind;
    // Codex and Claude tie on tokens; Bash has runs but no tokens; Hermes has only cost.
    const DailyAIUsageBucket bucket = bucketWith({{K::Codex, 500}, {K::Claude, 500}, {K::Bash, 0}},
                                                 {{K::Bash, 2}, {K::Codex, 1}}, {{K::Hermes, 0.01}});
    // More tokens come first, Claude precedes Codex on their tie, and runtimes without tokens
    // follow. The stacked list below drops those without tokens.
    EXPECT_EQ(kinds(bucket.runtimeEntries()), (QList<K>{K::Claude, K::Codex, K::Hermes, K::Bash}));
    const auto codex = bucket.runtimeEntries()[1];
    EXPECT_EQ(codex.tokens, 500);
    EXPECT_EQ(codex.runs, 1);
    EXPECT_EQ(kinds(bucket.stackedRuntimeEntries()), (QList<K>{K::Claude, K::Codex}));

    const DailyAIUsageBucket larger = bucketWith({{K::Bash, 10}, {K::Hermes, 300}, {K::Claude, 20}});
    EXPECT_EQ(kinds(larger.runtimeEntries()), (QList<K>{K::Hermes, K::Claude, K::Bash}));
    // Stacking ignores the amounts: Claude with 20 still goes before Hermes with 300.
    EXPECT_EQ(kinds(larger.stackedRuntimeEntries()), (QList<K>{K::Claude, K::Hermes, K::Bash}));
    EXPECT_TRUE(DailyAIUsageBucket{}.runtimeEntries().isEmpty());
}

TEST(DailyAIUsageChart, BarAndSegmentHeights)
{
    EXPECT_EQ(DailyAIUsageChart::maxTokens({}), 1);
    const QList<DailyAIUsageBucket> equal = {bucketWith({{AIRuntimeKind::Claude, 7}}),
                                             bucketWith({{AIRuntimeKind::Codex, 7}})};
    EXPECT_EQ(DailyAIUsageChart::maxTokens(equal), 7);
    // Full height is 86, so half the maximum gives 43. A tiny positive share is raised to 3, while
    // zero or less gives 2.
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::barHeight(7, 7), 86);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::barHeight(1, 1'000'000), 3);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::barHeight(500'000, 1'000'000), 43);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::barHeight(0, 1'000'000), 2);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::barHeight(-3, 10), 2);

    EXPECT_DOUBLE_EQ(DailyAIUsageChart::segmentHeight(86, 43, 86), 43);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::segmentHeight(3, 1, 1000), 1);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::segmentHeight(2, 0, 0), 0);

    // Thirteen gaps of 4 leave 148 for 14 columns. At width 20 the remainder is negative, so the
    // minimum of 3 applies.
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::columnWidth(200, 14), (200 - 13 * 4) / 14.0);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::columnWidth(20, 14), 3);
    EXPECT_DOUBLE_EQ(DailyAIUsageChart::columnWidth(200, 0), 3);
}

TEST(DailyAIUsageChart, HoveredPosition)
{
    // The position is x / width * count, rounded down and held within 0 to count - 1: 139.9 gives
    // 13.99 and so 13. A zero width gives the same result as width 1 instead of dividing by zero.
    const struct
    {
        double x, width;
        qsizetype count;
        std::optional<qsizetype> expected;
    } cases[] = {
        {0, 140, 14, 0},          {9.99, 140, 14, 0},   {10, 140, 14, 1},  {139.9, 140, 14, 13},
        {140, 140, 14, 13},       {500, 140, 14, 13},   {-20, 140, 14, 0}, {0.5, 1, 4, 2},
        {0.5, 0, 4, 2},           {50, 140, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " w=" << c.width << " n=" << c.count);
        EXPECT_EQ(DailyAIUsageChart::hoveredPosition(c.x, c.width, c.count), c.expected);
    }
}

TEST(DailyAIUsageChart, TooltipAndHelpTexts)
{
    using K = AIRuntimeKind;
    DailyAIUsageBucket day = bucketWith({{K::Claude, 10'100}, {K::Codex, 2'200}}, {{K::Claude, 4}, {K::Codex, 1}});
    day.index = 3;
    day.date = QDateTime(QDate(2024, 3, 14), QTime(0, 0), Qt::LocalTime);
    day.runs = 5;
    day.costUSD = 0.42;
    EXPECT_EQ(DailyAIUsageChart::tooltipText(day),
              QStringLiteral("3/14 · 12.3kトークン · $0.42 · 5回実行 · Claude 10.1k, Codex 2.2k"));

    // The run count comes from the day's runs field, which stays 5 although the per-runtime runs
    // now add up to 6. A zero cost drops its part of the text.
    DailyAIUsageBucket free = day;
    free.costUSD = 0;
    free.runsByRuntime[K::Bash] = 1;
    EXPECT_EQ(DailyAIUsageChart::tooltipText(free),
              QStringLiteral("3/14 · 12.3kトークン · 5回実行 · Claude 10.1k, Codex 2.2k, Bash/command 0"));

    DailyAIUsageBucket idle;
    idle.date = day.date;
    EXPECT_EQ(DailyAIUsageChart::tooltipText(idle), QStringLiteral("3/14 · 利用なし"));

    // The number is matched with a bucket's index field, not its place in the list: day sits at
    // place 1 but is found by 3.
    EXPECT_EQ(DailyAIUsageChart::helpText({idle, day}, 3), DailyAIUsageChart::tooltipText(day));
    EXPECT_EQ(DailyAIUsageChart::helpText({idle, day}, 7), QStringLiteral("日別のAIトークン利用量"));
    EXPECT_EQ(DailyAIUsageChart::helpText({idle, day}, std::nullopt), QStringLiteral("日別のAIトークン利用量"));
}

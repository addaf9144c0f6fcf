/*
 * Checks the small chart widgets by their computed geometry, colours and tooltips, mostly without
 * comparing painted pixels. Fixed dates and sizes go in through the setters, and the expected
 * rectangles follow from them by arithmetic. The heatmap and the usage bars are also shown, as
 * they are sent tooltip, mouse and leave events. The helpers run and day build only the fields
 * that these tests need.
 */
#include "ui/kit/DailyAIUsageBars.h"
#include "ui/kit/Heatmap14.h"
#include "ui/kit/RunDateHeatmap14.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

ExecutionLog run(const QDateTime& startedAt, std::optional<qint64> exitCode)
{
    ExecutionLog log;
    log.startedAt = startedAt;
    log.exitCode = exitCode;
    return log;
}

// Day index 0 is 1 March 2024. All tokens are counted as input and each runtime as one run, so 300
// and 100 tokens give 400 input tokens and 2 runs. The hash is moved into the bucket last because
// the loop still reads it.
DailyAIUsageBucket day(int index, QHash<AIRuntimeKind, qint64> tokens)
{
    DailyAIUsageBucket bucket;
    bucket.index = index;
    bucket.date = QDateTime(QDate(2024, 3, 1).addDays(index), QTime(0, 0));
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        bucket.inputTokens += it.value();
        bucket.runs += 1;
    }
    bucket.tokensByRuntime = std::move(tokens);
    return bucket;
}

} // namespace

TEST(Heatmap14Widget, RowSizeAndTooltipsByHitTesting)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(12, 0));
    Heatmap14 heatmap;
    heatmap.setNow(now);
    heatmap.setLogs({run(now.addSecs(-3600), 0), run(now.addDays(-1), 2)});
    heatmap.resize(heatmap.sizeHint());
    // Fourteen cells of 10 with thirteen gaps of 3 make 140 + 39 = 179. A cell starts every 13
    // pixels, so cell 13 is at 13 * 13 = 169.
    EXPECT_EQ(heatmap.sizeHint(), QSize(179, 17));
    EXPECT_EQ(heatmap.cellRect(13), QRect(169, 0, 10, 17));

    const struct
    {
        QPoint at;
        int index;
        const char* tooltip;
    } cases[] = {
        {{174, 8}, 13, "3/14 · 1 run"},
        {{161, 2}, 12, "3/13 · 1 run, 1 failed"},
        {{0, 16}, 0, "3/1 · no runs"},
        {{11, 8}, -1, nullptr}, // the gap between two cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(heatmap.cellIndexAt(c.at), c.index);
        // The gap has index -1, which must not be used to look up a cell; its null tooltip skips
        // that.
        if (c.tooltip) {
            EXPECT_EQ(heatmap.cells()[c.index].tooltip, QString::fromUtf8(c.tooltip));
        }
    }
    heatmap.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));
    // The event is sent straight to the widget, so the test does not depend on the cursor or on
    // the delay before a tooltip.
    QHelpEvent help(QEvent::ToolTip, QPoint(174, 8), heatmap.mapToGlobal(QPoint(174, 8)));
    QCoreApplication::sendEvent(&heatmap, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("3/14 · 1 run"));
    // The tooltip is shared by the application and would otherwise stay up for the next test.
    QToolTip::hideText();
}

TEST(RunDateHeatmap14Widget, CellsUseTheActiveColourForGoodDays)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(12, 0));
    RunDateHeatmap14 heatmap;
    VelmoraTheme::forceAppearance(&heatmap, AppearanceMode::Dark);
    heatmap.setNow(now);
    heatmap.setDates({now.addDays(-2)});
    heatmap.setActiveColor(ThemeColor::Success);
    // The last cell, 13, is today, so a date two days back falls in cell 11.
    EXPECT_EQ(heatmap.cells()[11].color, VelmoraTheme::color(ThemeColor::Success, AppearanceMode::Dark));
    EXPECT_EQ(heatmap.cells()[11].tooltip, QStringLiteral("3/12 · 1 run"));
    // A new colour applies at once to the dates already set. Cell 10 has no run and keeps the
    // muted colour.
    heatmap.setActiveColor(ThemeColor::Info);
    EXPECT_EQ(heatmap.cells()[11].color, VelmoraTheme::color(ThemeColor::Info, AppearanceMode::Dark));
    EXPECT_EQ(heatmap.cells()[10].color, VelmoraTheme::color(ThemeColor::SurfaceMuted, AppearanceMode::Dark));
}

TEST(SparklineWidget, PathSpansTheFrame)
{
    const QPainterPath path = Sparkline::path({2, 8, 5}, QRectF(0, 0, 60, 20));
    ASSERT_EQ(path.elementCount(), 3);
    // Values are scaled between the smallest and the largest, with y growing downwards: 2 is at
    // the bottom (20), 8 at the top (0), and 5 halfway at 10. Three points over a width of 60 are
    // 30 apart.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 20));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(30, 0));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(60, 10));
    // No values still give a path of two elements instead of an empty one.
    EXPECT_EQ(Sparkline::path({}, QRectF(0, 0, 60, 20)).elementCount(), 2);
}

TEST(DailyAIUsageBarsWidget, StacksSegmentsAndTracksHover)
{
    using K = AIRuntimeKind;
    DailyAIUsageBars bars;
    // Room for three bars of 20 with gaps of 4, so the bars start at x = 0, 24 and 48.
    bars.resize(3 * 20 + 2 * 4, 96);
    bars.setBuckets({day(0, {}), day(1, {{K::Codex, 300}, {K::Claude, 100}}), day(2, {{K::Hermes, 1}})});

    // A day without tokens: one 2 px rectangle in the border colour.
    const auto idle = bars.segments(0);
    ASSERT_EQ(idle.size(), 1);
    EXPECT_EQ(idle[0].rect, QRectF(0, 94, 20, 2));
    EXPECT_EQ(idle[0].color, ThemeColor::Border);

    // The largest day is full height, stacked top-down in declaration order (Claude above Codex).
    const auto full = bars.segments(1);
    ASSERT_EQ(full.size(), 2);
    EXPECT_EQ(full[0].color, DailyAIUsageBars::runtimeColor(K::Claude));
    // The bars use the 86 pixels from y = 10 to 96. Shares of 100 and 300 out of 400 give 21.5 and
    // 64.5, so the second segment starts at 10 + 21.5 = 31.5.
    EXPECT_EQ(full[0].rect, QRectF(24, 10, 20, 21.5));
    EXPECT_EQ(full[1].color, DailyAIUsageBars::runtimeColor(K::Codex));
    EXPECT_EQ(full[1].rect, QRectF(24, 31.5, 20, 64.5));
    EXPECT_EQ(DailyAIUsageBars::dominantColor(bars.buckets()[1]), ThemeColor::Success);

    // A tiny day still shows 3 px.
    const auto tiny = bars.segments(2);
    ASSERT_EQ(tiny.size(), 1);
    // By its share the day would be 86 * 1 / 400, about 0.2 pixels high, and could not be seen.
    EXPECT_DOUBLE_EQ(tiny[0].rect.height(), 3);

    QSignalSpy hover(&bars, &DailyAIUsageBars::hoveredIndexChanged);
    bars.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bars));
    QTest::mouseMove(&bars, QPoint(30, 50));
    EXPECT_EQ(bars.hoveredIndex(), 1);
    EXPECT_TRUE(bars.toolTip().startsWith(QStringLiteral("3/2 · 400トークン")));
    QTest::mouseMove(&bars, QPoint(35, 20));
    EXPECT_EQ(hover.count(), 1); // same day: not written again
    // x = 67 is still inside the last bar, which covers 48 to 68.
    QTest::mouseMove(&bars, QPoint(67, 50));
    EXPECT_EQ(bars.hoveredIndex(), 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&bars, &leave);
    EXPECT_FALSE(bars.hoveredIndex());
    EXPECT_EQ(bars.toolTip(), QStringLiteral("日別のAIトークン利用量"));
    // The three changes are from none to 1, from 1 to 2, and back to none on leaving.
    EXPECT_EQ(hover.count(), 3);
}

/*
 * Renders the log viewer, the charts and the toast inside a background host, once per appearance,
 * saves the pictures and checks chosen pixels. Each pass builds a new host with its own widgets,
 * and `render` forces the appearance, lets events settle and grabs the result. Sample points are
 * mostly worked out from the widgets' own geometry and mapped to the host, so they follow layout
 * changes. Colours must match exactly, with no tolerance, so a point has to lie on a flat fill,
 * away from text and antialiased edges.
 */
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/DailyAIUsageBars.h"
#include "ui/kit/Heatmap14.h"
#include "ui/kit/RunDateHeatmap14.h"
#include "ui/kit/Sparkline.h"
#include "ui/mainwindow/ToastView.h"
#include "ui/kit/VelmoraLogViewer.h"
#include "ui/kit/VelmoraTheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Creates the folder when needed. A failure to create it is not reported here but appears as a
// failed save in `render`.
QString renderFolder()
{
    const QString root = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath());
    const QString folder = root + QStringLiteral("/ui-renders");
    QDir().mkpath(folder);
    return folder;
}

/** Renders `host` in one appearance, saves it for people to look at and returns the picture. */
QImage render(QWidget& host, const char* name, AppearanceMode mode)
{
    VelmoraTheme::forceAppearance(&host, mode);
    // Let pending layouts and resizes settle, as they would before a real frame.
    QCoreApplication::processEvents();
    const QImage image = host.grab().toImage();
    const QString file = renderFolder() + u'/' + QString::fromLatin1(name) +
                         (mode == AppearanceMode::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    // A failed save marks the test as failed and prints the path, but the picture is still
    // returned for the pixel checks.
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    return image;
}

// `at` counts image pixels, so points taken from widget coordinates fit at a device pixel ratio of
// 1.
QColor pixel(const QImage& image, QPoint at)
{
    return image.pixelColor(at);
}

// The theme's colour unchanged. Comparing colours with == includes alpha, so this suits only roles
// that have no transparency of their own.
QColor opaque(ThemeColor role, AppearanceMode mode)
{
    return VelmoraTheme::color(role, mode);
}

const AppearanceMode kModes[] = {AppearanceMode::Light, AppearanceMode::Dark};

} // namespace

TEST(LogChartsToastRender, LogViewer)
{
    for (AppearanceMode mode : kModes) {
        SCOPED_TRACE(int(mode));
        AuroraBackground host;
        host.resize(640, 360);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(20, 20, 20, 20);
        auto* viewer = new VelmoraLogViewer(&host);
        column->addWidget(viewer);
        // The escape codes turn the first word green and then reset it; the result can be judged
        // in the saved picture, as no check below reads the text's colour.
        viewer->setText(QStringLiteral("\x1b[32mstarting\x1b[0m job\nstep 1 ok\nstep 2 ok\nwarning: disk 91% full\ndone"));
        viewer->setUpdatedAt(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
        viewer->setError(QStringLiteral("最新の出力を読み込めませんでした"));
        viewer->setNote(QStringLiteral("テキストを選択してCtrl+Cを押すと、選択部分をコピーできます。"));
        host.show();
        host.layout()->activate();

        const QImage image = render(host, "log-viewer", mode);
        EXPECT_EQ(image.size(), QSize(640, 360) * image.devicePixelRatio());
        EXPECT_EQ(pixel(image, QPoint(2, 2)), opaque(ThemeColor::Bg, mode));
        const QWidget* body = viewer->findChild<QWidget*>(QStringLiteral("logBody"));
        // Stops the test before the null pointer would be used for the sample point.
        ASSERT_NE(body, nullptr);
        // Near the bottom right corner of the body, to stay clear of the log lines, since a
        // glyph's pixel would break the exact match.
        const QPoint insideBody = body->mapTo(&host, QPoint(body->width() - 30, body->height() - 8));
        EXPECT_EQ(pixel(image, insideBody), opaque(ThemeColor::SolidSurface, mode));
    }
}

TEST(LogChartsToastRender, Charts)
{
    // Read once, so both passes and the dated data agree on which day is today, even if midnight
    // passes during the test.
    const QDateTime now = QDateTime::currentDateTime();
    for (AppearanceMode mode : kModes) {
        SCOPED_TRACE(int(mode));
        AuroraBackground host;
        host.resize(360, 240);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);

        auto* sparkline = new Sparkline(&host);
        sparkline->setValues({3, 5, 4, 9, 7, 12, 6, 8});
        sparkline->setFixedSize(179, 28);
        column->addWidget(sparkline);

        QList<ExecutionLog> logs;
        // One log every second day, seven in all. Days 0, 4, 8 and 12 back succeed, while 2, 6 and
        // 10 fail with exit code 1. With today in cell 13, a log from `back` days ago belongs in
        // cell 13 - back, so the failure two days ago is expected in cell 11.
        for (int back = 0; back < 14; back += 2) {
            ExecutionLog ok;
            ok.startedAt = now.addDays(-back);
            ok.exitCode = back % 4 == 0 ? 0 : 1;
            logs.append(ok);
        }
        auto* heatmap = new Heatmap14(&host);
        heatmap->setNow(now);
        heatmap->setLogs(logs);
        column->addWidget(heatmap);

        auto* runHeatmap = new RunDateHeatmap14(&host);
        runHeatmap->setNow(now);
        // The runs fall in cells 13, 12 and 10; the first two are sampled below, the failure is
        // only drawn.
        runHeatmap->setRuns({{now, CodexAutomationRunOutcome::PendingReview, {}, {}},
                             {now.addDays(-1), CodexAutomationRunOutcome::Success, {}, {}},
                             {now.addDays(-3), CodexAutomationRunOutcome::Failure, {}, {}}});
        column->addWidget(runHeatmap);

        auto* bars = new DailyAIUsageBars(&host);
        QList<DailyAIUsageBucket> buckets;
        for (int i = 0; i < 14; ++i) {
            DailyAIUsageBucket bucket;
            bucket.index = i;
            bucket.date = now.addDays(i - 13);
            // Runs and tokens repeat 0 to 4 over the days, so buckets 4 and 9 are the tallest,
            // with 4000 tokens each, and buckets 0, 5 and 10 stay empty, without a split by
            // runtime.
            bucket.runs = i % 5;
            bucket.inputTokens = (i % 5) * 1000;
            if (bucket.inputTokens > 0) {
                bucket.tokensByRuntime = {{AIRuntimeKind::Claude, bucket.inputTokens * 2 / 3},
                                          {AIRuntimeKind::Codex, bucket.inputTokens / 3}};
            }
            buckets.append(bucket);
        }
        bars->setBuckets(buckets);
        column->addWidget(bars);
        column->addStretch();
        host.show();
        host.layout()->activate();

        const QImage image = render(host, "charts", mode);
        EXPECT_EQ(image.size(), QSize(360, 240) * image.devicePixelRatio());
        // Today's job cell succeeded, yesterday's automation cell too, today's is pending review.
        const QPoint todayCell = heatmap->mapTo(&host, heatmap->cellRect(13).center());
        EXPECT_EQ(pixel(image, todayCell), opaque(ThemeColor::Success, mode));
        EXPECT_EQ(pixel(image, heatmap->mapTo(&host, heatmap->cellRect(11).center())), opaque(ThemeColor::Danger, mode));
        EXPECT_EQ(pixel(image, runHeatmap->mapTo(&host, runHeatmap->cellRect(13).center())),
                  opaque(ThemeColor::Info, mode));
        EXPECT_EQ(pixel(image, runHeatmap->mapTo(&host, runHeatmap->cellRect(12).center())),
                  opaque(ThemeColor::Success, mode));
        // The bottom of the tallest column is Codex's segment.
        const auto segments = bars->segments(4);
        // Bucket 4 has tokens for two runtimes and so two segments. Stopping here on another count
        // keeps the index 1 below within the list.
        ASSERT_EQ(segments.size(), 2);
        const QPoint codexPoint = bars->mapTo(&host, segments[1].rect.center().toPoint());
        EXPECT_EQ(pixel(image, codexPoint), opaque(ThemeColor::Success, mode));
    }
}

TEST(LogChartsToastRender, Toast)
{
    // Keeps the card from being grabbed halfway through a transition, when its position or colours
    // would not be final.
    ToastView::setAnimationsEnabled(false);
    for (AppearanceMode mode : kModes) {
        SCOPED_TRACE(int(mode));
        // Declared before `host` so that it is destroyed after it: the card inside the host never
        // outlives the centre it was given.
        ToastCenter center;
        AuroraBackground host;
        host.resize(560, 200);
        ToastView* card = velmoraToastOverlay(&host, center);
        host.show();
        // The action does nothing when triggered; it is passed so that the toast has an action
        // with a title to show.
        center.show(QStringLiteral("「nightly backup」を削除しました · 履歴も削除済み"), ToastMessage::Kind::Danger,
                    [] {}, ToastMessage::restoreJobUndoTitle());

        const QImage image = render(host, "toast", mode);
        EXPECT_EQ(image.size(), QSize(560, 200) * image.devicePixelRatio());
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge that
        // must lie `bottomMargin` above the host's 200 px.
        EXPECT_EQ(card->geometry().bottom() + 1, 200 - ToastView::bottomMargin);
        // The dot: 17 px in from the card's left edge, vertically centred.
        const QPoint dot = card->mapTo(&host, QPoint(17 + 3, card->height() / 2));
        // The sample lies 3 px past the dot's left edge, beyond its antialiased rim, where the
        // colour is pure.
        EXPECT_EQ(pixel(image, dot), opaque(ThemeColor::Danger, mode));
        EXPECT_EQ(pixel(image, QPoint(3, 3)), opaque(ThemeColor::Bg, mode));
    }
}

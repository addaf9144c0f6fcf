/*
 * Renders the job inspector, the run log sheet and the automation inspector from fixture data and
 * checks colours in the picture and the geometry of titles. One test paints all three in light and
 * dark, saves a PNG of each and looks for the danger colour in the job inspector. The other gives
 * all three the same very long name and measures the shortened title against the close button.
 * Reads are settled and the layout is flushed before anything is grabbed or measured, because
 * content that arrives later moves the widgets.
 */
#include "JobDetailFixture.h"

#include "core/present/theme/AppearanceMode.h"
#include "ui/jobdetail/AutomationInspectorView.h"
#include "ui/jobdetail/DetailDot.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/jobdetail/LogDetailDialog.h"
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {
namespace {

class RenderTest : public test::JobDetailFixture
{
protected:
    // Falls back to the temporary directory when the variable is not set. mkpath() also succeeds
    // for a folder that exists, so this can be called for each picture.
    static QString folder()
    {
        const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/ui-renders"_s;
        QDir().mkpath(dir);
        return dir;
    }

    /** Whether some pixel of the widget's own rendering is close to `color`: a text drawn in it. */
    static bool paintsIn(QWidget* widget, const QColor& color)
    {
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds up the differences of the three channels, so slightly blended pixels still
                // match: (200, 40, 40) against (210, 50, 45) gives 10 + 10 + 5 = 25. One such
                // pixel is enough, so the background has to differ from `color` by 40 or more for
                // the result to mean anything.
                if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                        + std::abs(pixel.blue() - color.blue()) < 40) {
                    return true;
                }
            }
        }
        return false;
    }

    /** The pixel at the centre of `widget` as its window paints it. */
    static QColor centre(QWidget* window, QWidget* widget, const QImage& image)
    {
        // mapTo() gives logical pixels and the image has device pixels: at a ratio of 2, the point
        // (50, 20) is read at (100, 40). `widget` must lie inside `window`, and `image` must be a
        // grab of that window.
        const QPoint point = widget->mapTo(window, widget->rect().center());
        return image.pixelColor(point * image.devicePixelRatio());
    }
};

TEST_F(RenderTest, SheetsInLightAndDark)
{
    const CronJob job = saveJob(u"rsync -a ~/src /backup && echo done"_s, true, CronJob::JobType::Command,
                                std::nullopt, home.path());
    // Six runs going back in steps of five hours, lasting from 2 to 39.5 seconds. The second one,
    // i = 1, exits with 2, and the newest was started by hand.
    for (int i = 0; i < 6; ++i) {
        saveRun(job, at(10, 11, 0).addSecs(-3600 * 5 * i), 2 + i * 7.5, i == 1 ? 2 : 0, u"ok\n"_s, {},
                i == 0 ? ExecutionLog::ExecutionTrigger::Manual : ExecutionLog::ExecutionTrigger::Scheduled);
    }
    const ExecutionLog failed = saveRun(job, at(10, 11, 30), 75, 2, u"\x1b[1mcopying\x1b[0m 12 files\n"_s,
                                        u"rsync: permission denied (13)\n"_s);
    for (const AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        const QString suffix = mode == AppearanceMode::Dark ? u"dark"_s : u"light"_s;
        SCOPED_TRACE(suffix.toStdString());

        AuroraBackground host;
        VelmoraTheme::forceAppearance(&host, mode);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes `host` its parent, so it is destroyed with the host
        // at the end of the round.
        auto* view = new JobInspectorView(job, clock.now(), store, RunReader::from(history), clock, prompter, {});
        layout->addWidget(view);
        host.resize(720, 800);
        host.show();
        settleReads();
        view->statisticsToggle()->click();
        // The click changes the layout, and the dot's position is later looked up in the picture
        // grabbed here, so both must show the same state.
        test::flushLayout();
        const QImage inspector = host.grab().toImage();
        EXPECT_TRUE(inspector.save(folder() + u"/jobdetail-inspector-"_s + suffix + u".png"_s));
        // The failed run's dot is painted in the danger colour of this appearance.
        DetailDot* failedDot = nullptr;
        // Two runs exit with 2, so several dots can match. The last one found is used, and either
        // run would do. Dots hidden inside the view are skipped because they are not in the
        // picture.
        for (DetailDot* dot : view->findChildren<DetailDot*>(u"runDot"_s)) {
            if (dot->isVisibleTo(view) && dot->role() == ThemeColor::Danger) {
                failedDot = dot;
            }
        }
        ASSERT_TRUE(failedDot);
        // The mode is named because it is forced on this window only. rgb() compares plain 8-bit
        // channels, whereas == on QColor also looks at how the colour is stored.
        EXPECT_EQ(centre(&host, failedDot, inspector).rgb(), VelmoraTheme::color(ThemeColor::Danger, mode).rgb());
        // Its exit text too, although the row around it is a button.
        auto* exit = failedDot->parentWidget()->parentWidget()->findChild<VelmoraLabel*>(u"runExit"_s);
        // The label is searched from the dot's grandparent, so that it belongs to the same run. If
        // the nesting of the row changes, the search may come back empty and the test stops here.
        ASSERT_TRUE(exit);
        EXPECT_TRUE(paintsIn(exit, VelmoraTheme::color(ThemeColor::Danger, mode)));

        LogDetailDialog sheet(failed, job.name, clock, RunReader::from(history));
        VelmoraTheme::forceAppearance(&sheet, mode);
        sheet.show();
        settleReads();
        test::flushLayout();
        EXPECT_TRUE(sheet.grab().save(folder() + u"/jobdetail-runlog-"_s + suffix + u".png"_s));
        sheet.reject();

        CodexAutomation automation;
        automation.id = u"daily-report"_s;
        automation.kind = u"cron"_s;
        automation.name = u"日次レポート"_s;
        automation.prompt = u"昨日の変更を要約して、気になる点を3つ挙げてください。"_s;
        automation.status = u"ACTIVE"_s;
        automation.rrule = u"FREQ=DAILY;BYHOUR=18;BYMINUTE=0"_s;
        automation.model = u"gpt-5"_s;
        automation.cwds = {u"/home/user/projects/velmora"_s};
        automation.updatedAtMS = at(9, 18, 0).toMSecsSinceEpoch();
        automation.filePath = home.filePath(u"codex/automations/daily-report/automation.toml"_s);
        // One run each with success, failure and pending review, so that all three outcomes are in
        // the picture.
        automation.runs = {{at(8, 18, 0), CodexAutomationRunOutcome::Success, u"thread-a"_s, u"3 files changed"_s},
                           {at(9, 18, 0), CodexAutomationRunOutcome::Failure, u"/home/user/.codex/run-2026-03-09"_s, {}},
                           {at(10, 9, 0), CodexAutomationRunOutcome::PendingReview, u"thread-b"_s, {}}};
        workspace.schemeHandlers = {u"codex"_s};
        AuroraBackground automationHost;
        VelmoraTheme::forceAppearance(&automationHost, mode);
        auto* automationLayout = new QVBoxLayout(&automationHost);
        automationLayout->setContentsMargins(0, 0, 0, 0);
        automationLayout->addWidget(
            new AutomationInspectorView(automation, clock.now(), clock.timeZone(), workspace, {}));
        automationHost.resize(720, 1100);
        automationHost.show();
        test::flushLayout();
        // A row that grows to a second line settles over a few passes, as on screen.
        for (int i = 0; i < 3; ++i) {
            // Each pass first delivers the events posted by the last layout, then carries out the
            // layout they ask for.
            QApplication::processEvents();
            test::flushLayout();
        }
        EXPECT_TRUE(automationHost.grab().save(folder() + u"/jobdetail-automation-"_s + suffix + u".png"_s));
    }
}

TEST_F(RenderTest, LongTitles_EndInAnEllipsisClearOfTheCloseButton)
{
    const QString name = u"毎晩のデータベースバックアップとログの圧縮と古いスナップショットの削除を行う非常に長い名前のジョブ"_s;
    CronJob job = saveJob(u"true"_s);
    job.name = name;
    // saveJob() of the fixture stored the job under another name. Saving it again makes the record
    // agree with `job` before the views are built.
    database->saveJob(job);
    const ExecutionLog run = saveRun(job, at(10, 11, 30), 3, 0, u"ok\n"_s);
    CodexAutomation automation;
    automation.id = u"long"_s;
    automation.name = name;
    automation.status = u"ACTIVE"_s;
    automation.filePath = home.filePath(u"codex/automations/long/automation.toml"_s);

    LogDetailDialog sheet(run, job.name, clock, RunReader::from(history));
    AuroraBackground jobHost;
    (new QVBoxLayout(&jobHost))
        ->addWidget(new JobInspectorView(job, clock.now(), store, RunReader::from(history), clock, prompter, {}));
    AuroraBackground automationHost;
    (new QVBoxLayout(&automationHost))
        ->addWidget(new AutomationInspectorView(automation, clock.now(), clock.timeZone(), workspace, {}));
    // The three windows go through the same checks; only the object name of the title differs for
    // the automation.
    const struct
    {
        QWidget* sheet;
        QString title;
    } cases[] = {{&sheet, u"jobName"_s}, {&jobHost, u"jobName"_s}, {&automationHost, u"automationName"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The name is far too long for this width, so each title has to be shortened.
        c.sheet->resize(720, 600);
        c.sheet->show();
        settleReads();
        test::flushLayout();
        auto* title = c.sheet->findChild<QLabel*>(c.title);
        auto* close = c.sheet->findChild<VelmoraCloseButton*>();
        ASSERT_TRUE(title && close);
        EXPECT_TRUE(title->text().endsWith(u"…"_s)) << title->text().toStdString();
        // Without its last character, the ellipsis, the title must be a beginning of the name:
        // `毎晩の…` is compared as `毎晩の`.
        EXPECT_TRUE(name.startsWith(title->text().chopped(1)));
        EXPECT_EQ(title->toolTip(), name);
        const int titleEnd = title->mapTo(c.sheet, QPoint(title->width(), 0)).x();
        // A text wider than its label would be clipped, and the ellipsis would be cut off although
        // text() contains it.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
        // Both positions are mapped to the sheet, so they can be compared whatever the parents
        // are. At least 12 pixels must lie between: a title that ends at 600 needs the button to
        // start at 612 or later.
        EXPECT_LE(titleEnd + 12, close->mapTo(c.sheet, QPoint(0, 0)).x());
    }
}

} // namespace
} // namespace velmora

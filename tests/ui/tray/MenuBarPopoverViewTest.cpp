/*
 * Checks the tray popover as a whole: its exact size, header, job list and the reads of recent
 * runs behind the failure badge. Jobs come from the store and each job's last finished run from a
 * history store, whose read function some tests replace to count, invent, fail or hold back reads.
 * Showing the view starts a read on a worker, and its result arrives later through the event loop.
 * The tests therefore wait for the load signal or poll before they look at rows, badge or
 * geometry.
 */
#include "ui/tray/PopoverFixture.h"

#include "core/present/tray/MenuBarPopoverMetrics.h"
#include "ui/tray/PopoverButton.h"
#include "ui/tray/PopoverDivider.h"
#include "ui/tray/PopoverLabel.h"
#include "ui/tray/PopoverSwitch.h"

#include <QAccessible>
#include <QDir>
#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

class MenuBarPopoverViewTest : public test::PopoverFixture
{
protected:
    // Finds widgets at any depth, hidden ones included, so a result says nothing about visibility.
    // A missing one is recorded as a failure and returned as null.
    template <typename T>
    static T* child(const QWidget& view, const QString& name)
    {
        T* widget = view.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    /** Reads the database and counts the reads. */
    RunHistoryStore& countingHistory(std::atomic<int>& loads)
    {
        // The function keeps a reference to the caller's counter, which must outlive the reads.
        // The counter is atomic because they run on workers.
        return historyReading([this, &loads](const QDateTime& since) {
            ++loads;
            return database->fetchLastFinishedLogsByJob(since);
        });
    }
    static QString labelText(const QWidget& view, const QString& name)
    {
        return child<PopoverLabel>(view, name)->text();
    }
};

TEST_F(MenuBarPopoverViewTest, NoJobs_ShowsTheNoticeCountsAndSmallestSize)
{
    JobStore& jobs = startStore();
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);

    // Header 50, hairline 1, notice 112, hairline 1 and footer 44 add up to 208.
    EXPECT_EQ(view.size(), QSize(360, 208));
    EXPECT_EQ(labelText(view, u"titleLabel"_s), u"Velmora"_s);
    EXPECT_FALSE(child<PopoverButton>(view, u"failureBadgeButton"_s)->isVisible());
    EXPECT_FALSE(child<PopoverLabel>(view, u"nextRunLabel"_s)->isVisible());
    EXPECT_EQ(labelText(view, u"countsLabel"_s), u"0/0 有効"_s);

    auto* empty = child<QWidget>(view, u"emptyStateWidget"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->height(), 112);
    EXPECT_EQ(labelText(view, u"emptyStateTitleLabel"_s), u"Cronジョブがありません"_s);
    EXPECT_EQ(labelText(view, u"emptyStateHintLabel"_s), u"Velmoraを開いて作成してください。"_s);
    EXPECT_FALSE(child<QScrollArea>(view, u"jobListScrollArea"_s)->isVisible());
    // Header 50, two hairlines, footer 44: the notice sits between the dividers.
    EXPECT_EQ(child<QWidget>(view, u"headerDivider"_s)->geometry(), QRect(0, 50, 360, 1));
    EXPECT_EQ(empty->geometry().top(), 51);
    EXPECT_EQ(child<QWidget>(view, u"footerWidget"_s)->geometry(), QRect(0, 164, 360, 44));

    // Both signals are watched during both clicks, so a button that raised the other one's signal
    // as well would be noticed.
    QSignalSpy open(&view, &MenuBarPopoverView::openAppRequested);
    QSignalSpy quit(&view, &MenuBarPopoverView::quitRequested);
    auto* openButton = child<PopoverButton>(view, u"openAppButton"_s);
    EXPECT_EQ(openButton->text(), u"Velmoraを開く"_s);
    QTest::mouseClick(openButton, Qt::LeftButton);
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(quit.count(), 0);
    auto* quitButton = child<PopoverButton>(view, u"quitButton"_s);
    EXPECT_EQ(quitButton->text(), u"終了"_s);
    QTest::mouseClick(quitButton, Qt::LeftButton);
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(open.count(), 1);
}

TEST_F(MenuBarPopoverViewTest, Jobs_HeaderAndRowsFollowTheStoreAndTheLastFinishedRuns)
{
    const CronJob alpha = saveJob(u"alpha"_s);
    const CronJob beta = saveJob(u"beta"_s, u"0 9 * * *"_s);
    const CronJob gamma = saveJob(u"gamma"_s, u"*/5 * * * *"_s, false);
    // The second value is the run's age in seconds, the third its exit code. Alpha gets a success
    // two hours ago and a failure one hour ago, saved so that the newer one is the failure.
    saveRun(alpha, 7200, 0);
    saveRun(alpha, 3600, 2);           // the newest finished run decides
    saveRun(beta, 15 * 86400, 1);      // outside the 14 days
    saveRun(beta, 600, std::nullopt);  // still running: not a finished run
    saveRun(gamma, 3600, 3);           // paused jobs never count
    JobStore& jobs = startStore();
    waitForJobs(3);

    std::atomic<int> loads{0};
    MenuBarPopoverView view(jobs, countingHistory(loads), clock);
    // Nothing is read until the view is shown; until then no job has a recent run, and no job a row.
    test::waitUntil([] { return false; }, 100);
    // Building the view must not read anything. The pause before this gives a wrongly started read
    // time to be counted.
    EXPECT_EQ(loads.load(), 0);
    // The view itself is not shown yet, so isVisible() would be false whatever the badge's state.
    // isVisibleTo() tells whether it would appear together with the view.
    EXPECT_FALSE(child<PopoverButton>(view, u"failureBadgeButton"_s)->isVisibleTo(&view));
    EXPECT_TRUE(view.rows().isEmpty());
    // Header 50, hairline 1, three rows of 50, hairline 1 and footer 44 make 246. The height
    // follows from the number of jobs, not from row widgets.
    EXPECT_EQ(view.size(), QSize(360, 246)) << "sized for its rows before they exist";

    showAndLoad(view);
    // Showing the view costs exactly one read.
    EXPECT_EQ(loads.load(), 1);
    auto* badge = child<PopoverButton>(view, u"failureBadgeButton"_s);
    EXPECT_TRUE(badge->isVisible());
    // Only alpha counts as failing: beta's failure is too old and its newer run unfinished, and
    // gamma is paused.
    EXPECT_EQ(badge->text(), u"1件失敗"_s);
    EXPECT_EQ(badge->toolTip(), u"Velmoraを開く"_s);
    EXPECT_EQ(labelText(view, u"nextRunLabel"_s), u"次回 10:00"_s);
    EXPECT_EQ(labelText(view, u"countsLabel"_s), u"2/3 有効"_s);
    // Nothing in the header is cut; what gives way (the title's text) goes whole.
    EXPECT_TRUE(child<PopoverLabel>(view, u"nextRunLabel"_s)->isVisible());
    for (const QString& name : {u"titleLabel"_s, u"failureBadgeButton"_s, u"nextRunLabel"_s, u"countsLabel"_s}) {
        const QWidget* item = child<QWidget>(view, name);
        // A hidden item passes; a visible one needs at least the width it asks for. So an item may
        // vanish as a whole but not be squeezed.
        EXPECT_TRUE(!item->isVisible() || item->width() >= item->sizeHint().width()) << name.toStdString();
    }

    QSignalSpy open(&view, &MenuBarPopoverView::openAppRequested);
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(open.count(), 1);

    // Rows in the store's order, each 50 high, with 1 px dividers between them inside the list.
    ASSERT_EQ(view.rows().size(), 3);
    EXPECT_EQ(view.rows()[0]->job().name, u"alpha"_s);
    EXPECT_EQ(view.rows()[2]->job().name, u"gamma"_s);
    const QList<PopoverDivider*> dividers =
        child<QWidget>(view, u"jobListContent"_s)->findChildren<PopoverDivider*>(u"rowDivider"_s);
    // Dividers stand only between rows, so three rows have two.
    ASSERT_EQ(dividers.size(), 2);
    for (MenuBarJobRow* row : view.rows()) {
        EXPECT_EQ(row->height(), 50);
        EXPECT_EQ(row->width(), 360);
    }
    // In the list's own coordinates the first row covers 0 to 49, the divider lies at 50 and the
    // second row starts at 51.
    EXPECT_EQ(dividers[0]->geometry(), QRect(0, 50, 360, 1));
    EXPECT_EQ(view.rows()[1]->y(), 51);
    auto* list = child<QScrollArea>(view, u"jobListScrollArea"_s);
    EXPECT_EQ(list->height(), 150);
    EXPECT_EQ(view.size(), QSize(360, 246));
    // Two dividers make the rows 2 px taller than the list: it scrolls by that much, with hidden bars.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 2);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());

    MenuBarJobRow* a = rowNamed(view, u"alpha"_s);
    MenuBarJobRow* b = rowNamed(view, u"beta"_s);
    MenuBarJobRow* g = rowNamed(view, u"gamma"_s);
    EXPECT_EQ(a->toolTip(), u"前回の実行に失敗（終了コード 2）"_s);
    EXPECT_EQ(b->toolTip(), u"最近の実行はありません"_s);
    EXPECT_EQ(g->toolTip(), u"一時停止中"_s);
    EXPECT_EQ(a->dotColor(), VelmoraTheme::danger());
    // No recent finished run is not a failure: the dot has the success colour although the tooltip
    // says there are no recent runs.
    EXPECT_EQ(b->dotColor(), VelmoraTheme::success());
    EXPECT_EQ(g->dotColor(), VelmoraTheme::withOpacity(VelmoraTheme::textTertiary(), 0.5));
    // Both times are reckoned from the fixture's clock. The next five-minute mark is 10:00, so
    // 09:00 has already passed today and beta's next run falls on tomorrow.
    EXPECT_EQ(a->nextTimeText(), std::optional(u"10:00"_s));
    EXPECT_EQ(b->nextTimeText(), std::optional(u"明日 09:00"_s));
    EXPECT_EQ(g->nextTimeText(), std::nullopt);
    EXPECT_EQ(a->displayedName(), u"alpha"_s);
    EXPECT_EQ(b->displayedSchedule(), u"0 9 * * *"_s);

    // Takes one switch that is on and one that is off. Each must name its job to assistive tools,
    // and the spoken value and the checked state must agree.
    for (const auto& [row, name, value] : {std::tuple{a, u"alphaを有効化"_s, u"オン"_s},
                                            std::tuple{g, u"gammaを有効化"_s, u"オフ"_s}}) {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row->activeSwitch());
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->role(), QAccessible::CheckBox);
        EXPECT_EQ(access->text(QAccessible::Name), name);
        EXPECT_EQ(access->text(QAccessible::Value), value);
        EXPECT_EQ(access->state().checked, value == u"オン"_s);
    }
}

TEST_F(MenuBarPopoverViewTest, CrowdedHeader_ShowsTheWholeNextRunBesideTheBadgeAndCounts)
{
    // Ninety-nine jobs due on 31 December make "99/99 有効"; the first one's schedule brings the earliest
    // run to today, tomorrow or 31 December. The recent-runs read makes none, 3 or all 99 of them failing.
    QList<CronJob> saved;
    for (int i = 0; i < 99; ++i) {
        saved.append(saveJob(u"job %1"_s.arg(i), u"59 23 31 12 *"_s));
    }
    // Set by the test and read by the worker, hence atomic. The next load picks up the value it
    // has at that time.
    std::atomic<int> failing{0};
    // Ignores the requested start time and invents its answer: the first `failing` jobs each get a
    // run that began a minute ago and ended with 1. The map's key is the job's id, which is how a
    // log finds its job.
    RunHistoryStore& failures = historyReading([&](const QDateTime&) {
        QHash<QString, ExecutionLog> logs;
        for (int i = 0; i < failing; ++i) {
            ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), saved[i].id,
                                                    ExecutionLog::ExecutionTrigger::Scheduled, clock.now().addSecs(-60));
            log.finishedAt = clock.now();
            log.exitCode = 1;
            logs.insert(saved[i].id, log);
        }
        return logs;
    });
    JobStore& jobs = startStore();
    waitForJobs(99);
    MenuBarPopoverView view(jobs, failures, clock);
    showAndLoad(view);

    // The mono texts' metrics below are those of the CJK mono face the desktop installs, not a stand-in.
    const PopoverLabel* next = child<PopoverLabel>(view, u"nextRunLabel"_s);
    EXPECT_EQ(QFontInfo(next->style().font).family(), u"Noto Sans Mono CJK JP"_s);

    auto* header = child<QWidget>(view, u"headerWidget"_s);
    const QString folder = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/popover-renders"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    // The widest text comes last, so the renders below show the most crowded header.
    for (const auto& [schedule, nextText] : {std::pair{u"59 23 * * *"_s, u"次回 23:59"_s},
                                             std::pair{u"59 23 3 3 *"_s, u"明日 23:59"_s},
                                             std::pair{u"59 23 31 12 *"_s, u"12/31 23:59"_s}}) {
        // Changes a copy, since the replaced read takes ids from `saved` while it runs on a
        // worker. The copy keeps its id, so saving it updates that job and the count stays at 99.
        CronJob first = saved[0];
        first.schedule = schedule;
        database->saveJob(first);
        // The saved schedule reaches the label by way of the store, so the new text has to be
        // awaited before anything is measured.
        ASSERT_TRUE(test::waitUntil([&] { return next->text() == nextText; })) << nextText.toStdString();
        for (const int count : {0, 3, 99}) {
            SCOPED_TRACE(QString(nextText + u" with "_s + QString::number(count) + u" failing"_s).toStdString());
            // The signal is watched before the load starts, so its end cannot be missed, and the
            // count is set before the load because the read uses it.
            QSignalSpy loaded(&view, &MenuBarPopoverView::recentLogsLoadFinished);
            failing = count;
            view.loadRecentLogs();
            ASSERT_TRUE(test::waitForCount(loaded, 1));
            // A badge that appears, goes or changes its text only posts a request for a new
            // layout. Delivering those requests now makes the geometry below match the new texts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

            const auto* badge = child<PopoverButton>(view, u"failureBadgeButton"_s);
            EXPECT_EQ(badge->isVisible(), count > 0);
            if (count > 0) {
                EXPECT_EQ(badge->text(), QString::number(count) + u"件失敗"_s);
            }
            EXPECT_EQ(labelText(view, u"countsLabel"_s), u"99/99 有効"_s);
            ASSERT_TRUE(next->isVisible());
            // The title's symbol always stays; its text gives way only to a badge.
            EXPECT_TRUE(child<PopoverLabel>(view, u"titleSymbolLabel"_s)->isVisible());
            if (count == 0) {
                EXPECT_TRUE(child<PopoverLabel>(view, u"titleLabel"_s)->isVisible());
            }

            // Every item shown is whole (at least as wide as its content: nothing elided), inside the
            // header's padding, and clear of its neighbours.
            QList<const QWidget*> shown;
            // Listed from left to right as the header places them. The overlap check compares each
            // item with those before it, so this order has to follow the layout.
            for (const QString& name : {u"titleSymbolLabel"_s, u"titleLabel"_s, u"failureBadgeButton"_s,
                                        u"nextRunLabel"_s, u"countsLabel"_s}) {
                const QWidget* item = child<QWidget>(view, name);
                if (!item->isVisible()) {
                    continue;
                }
                EXPECT_GE(item->width(), item->sizeHint().width()) << name.toStdString();
                EXPECT_GE(item->x(), 16) << name.toStdString();
                // QRect::right() is the last pixel inside, x + width - 1, hence the extra 1. In a
                // header 360 wide the last one allowed is 343.
                EXPECT_LE(item->geometry().right(), header->width() - 16 - 1) << name.toStdString();
                for (const QWidget* before : std::as_const(shown)) {
                    EXPECT_GE(item->x(), before->geometry().right() + 1)
                        << name.toStdString() << " overlaps " << before->objectName().toStdString();
                }
                // Hidden items never get here, so their leftover geometry cannot count as an
                // overlap.
                shown.append(item);
            }
            // The text's width may be a fraction while widgets have whole pixels, so it is rounded
            // up; rounding down could let a cut text pass.
            EXPECT_GE(next->width(), std::ceil(PopoverLabel::contentSize(next->style(), nextText).width()));
        }
    }

    for (const auto& [mode, name] : {std::pair{AppearanceMode::Light, u"light"_s},
                                     std::pair{AppearanceMode::Dark, u"dark"_s}}) {
        setMode(mode);
        EXPECT_TRUE(header->grab().toImage().save(folder + u"/popover-header-crowded-"_s + name + u".png"_s));
    }
}

TEST_F(MenuBarPopoverViewTest, StoreChanges_RebuildRowsResizeAndReload)
{
    saveJob(u"alpha"_s);
    JobStore& jobs = startStore();
    waitForJobs(1);
    std::atomic<int> loads{0};
    MenuBarPopoverView view(jobs, countingHistory(loads), clock);
    showAndLoad(view);
    // With a single row: 50 + 1 + 50 + 1 + 44 = 146. Each further job adds 50 until the list
    // reaches its greatest height.
    EXPECT_EQ(view.size(), QSize(360, 146));

    // Watched before the job is saved, because the reload is set off by the change itself and not
    // by a call made here.
    QSignalSpy loaded(&view, &MenuBarPopoverView::recentLogsLoadFinished);
    const CronJob beta = saveJob(u"beta"_s, u"0 9 * * *"_s);
    EXPECT_TRUE(test::waitForCount(loaded, 1)); // a job list change reloads
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_EQ(view.size(), QSize(360, 196));
    EXPECT_EQ(labelText(view, u"countsLabel"_s), u"2/2 有効"_s);

    for (int i = 0; i < 6; ++i) {
        saveJob(u"more %1"_s.arg(i));
    }
    waitForJobs(8);
    // Eight rows would need 400, but the list stops at 300, which is six rows; with the 96 around
    // it the view is 396 high.
    EXPECT_EQ(view.size(), QSize(360, 396));
    EXPECT_EQ(child<QScrollArea>(view, u"jobListScrollArea"_s)->height(), 300);

    // Hidden, the rows go (a closed popover holds no widget per job); shown again, they come back in
    // order, with texts made anew, and the runs are read again.
    const int before = loads.load();
    view.hide();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(child<QWidget>(view, u"jobListContent"_s)->findChildren<PopoverDivider*>(u"rowDivider"_s).isEmpty());
    // The size stays as it was although the rows are gone, because it depends on the store's jobs.
    EXPECT_EQ(view.size(), QSize(360, 396));
    showAndLoad(view);
    EXPECT_GT(loads.load(), before);
    ASSERT_EQ(view.rows().size(), 8);
    EXPECT_EQ(view.rows()[0]->job().name, jobs.jobs()[0].name);
    EXPECT_EQ(view.rows()[7]->job().name, jobs.jobs()[7].name);
    EXPECT_TRUE(view.rows()[7]->isVisible());

    // Deleted in the database directly, so the view can learn of it only through the store's
    // update, which is awaited next.
    for (const CronJob& job : jobs.jobs()) {
        database->deleteJob(job);
    }
    waitForJobs(0);
    // Without jobs the view returns to the size and notice it has when it starts out empty.
    EXPECT_EQ(view.size(), QSize(360, 208));
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_TRUE(child<QWidget>(view, u"emptyStateWidget"_s)->isVisible());
    EXPECT_FALSE(child<QScrollArea>(view, u"jobListScrollArea"_s)->isVisible());
}

TEST_F(MenuBarPopoverViewTest, RecentRuns_FailedReadKeepsTheMapAndAnOlderReadNeverReplacesANewerOne)
{
    const CronJob alpha = saveJob(u"alpha"_s);
    saveRun(alpha, 60, 2);
    JobStore& jobs = startStore();
    waitForJobs(1);

    // These three steer the replaced read from the test's thread, hence atomic. Calls are numbered
    // from 1, so a blocked call of 0 holds none back.
    std::atomic<bool> failing{false};
    std::atomic<int> calls{0};
    std::atomic<int> blockedCall{0};
    // Starts without a permit, so acquire() blocks until the test releases one.
    QSemaphore gate;
    RunHistoryStore& gated = historyReading([&](const QDateTime& since) -> QHash<QString, ExecutionLog> {
        // Keeps the number this very call was given. Reading the counter again later could give
        // the number of another read running at the same time.
        const int call = ++calls;
        if (call == blockedCall) {
            gate.acquire();
            return {}; // would clear the badge if it were applied
        }
        if (failing) {
            // Stands for a failed read. It has to reach the view as a finished load that did not
            // succeed.
            throw std::runtime_error("database is locked");
        }
        return database->fetchLastFinishedLogsByJob(since);
    });
    MenuBarPopoverView view(jobs, gated, clock);
    showAndLoad(view);
    auto* badge = child<PopoverButton>(view, u"failureBadgeButton"_s);
    EXPECT_TRUE(badge->isVisible());

    QSignalSpy loaded(&view, &MenuBarPopoverView::recentLogsLoadFinished);
    failing = true;
    view.loadRecentLogs();
    ASSERT_TRUE(test::waitForCount(loaded, 1));
    // The signal's first argument tells whether the load succeeded.
    EXPECT_FALSE(loaded.at(0).at(0).toBool());
    EXPECT_TRUE(badge->isVisible());
    // Still alpha's entry from the first load: a failed read must neither empty the map nor change
    // the row's tooltip.
    EXPECT_EQ(view.lastLogByJob().size(), 1);
    EXPECT_EQ(rowNamed(view, u"alpha"_s)->toolTip(), u"前回の実行に失敗（終了コード 2）"_s);

    // The first of two reads finishes last: the second one's result stays.
    failing = false;
    // Picks the next read by its number: after two calls the third is held, while the fourth
    // passes and overtakes it. Failing is switched off first so that the fourth succeeds.
    blockedCall = calls + 1;
    view.loadRecentLogs();
    // The two reads run on workers; let the first reach its gate before the second starts.
    ASSERT_TRUE(test::waitUntil([&] { return calls.load() == blockedCall.load(); }));
    view.loadRecentLogs();
    // The two are the failed load and the newer read. The older one is still waiting at the gate,
    // so it cannot be either of them.
    ASSERT_TRUE(test::waitForCount(loaded, 2));
    EXPECT_TRUE(loaded.at(1).at(0).toBool());
    // Only now does the older read end, with an empty map that must not replace the newer result.
    gate.release();
    gated.waitForReads();
    // The worker is done, but a result it handed over could still be queued. Posted events are
    // delivered before the checks, so a wrong handover would show up in them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 2); // the superseded read is not handed over at all
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(view.lastLogByJob().size(), 1);
}

TEST_F(MenuBarPopoverViewTest, Render_EmptyAndThreeRowsInLightAndDark)
{
    JobStore& jobs = startStore();
    const QString folder = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath()) + u"/popover-renders"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    MenuBarPopoverView view(jobs, *history, clock);
    showAndLoad(view);

    // Switches the appearance, saves a picture under the given name and checks its size and a few
    // colours. The view must already show what is to be rendered, as nothing is awaited in here.
    const auto render = [&](const QString& name, AppearanceMode mode, int expectedHeight) {
        SCOPED_TRACE(name.toStdString());
        setMode(mode);
        const QImage image = view.grab().toImage();
        EXPECT_TRUE(image.save(folder + u"/"_s + name + u".png"_s));
        // The picture is measured in device pixels; divided by the ratio it gives the view's
        // logical size, so the expected height holds on scaled screens too.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(360, expectedHeight));
        const QColor bg = test::rgb(ThemeColor::Bg, mode);
        EXPECT_TRUE(test::near(image.pixel(2, 2), bg));
        // The header's hairline: `border` over the background, across the whole width.
        const QColor hairline = test::blend(bg, test::rgb(ThemeColor::Border, mode));
        // The header covers rows 0 to 49, so the line lies at 50 and the plain background begins
        // again at 51. Samples near both ends show that the line spans the width.
        EXPECT_TRUE(test::near(image.pixel(5, 50), hairline));
        EXPECT_TRUE(test::near(image.pixel(355, 50), hairline));
        EXPECT_TRUE(test::near(image.pixel(5, 51), bg));
    };
    render(u"popover-empty-light"_s, AppearanceMode::Light, 208);
    render(u"popover-empty-dark"_s, AppearanceMode::Dark, 208);

    // The three jobs put a failing row, a name with markup and a paused row with an overlong name
    // into one picture.
    const CronJob alpha = saveJob(u"Nightly backup"_s, u"0 2 * * *"_s);
    saveJob(u"Sync <b>mail</b>"_s, u"*/5 * * * *"_s);
    saveJob(u"Weekly report for the whole team, with a name far too long to fit"_s, u"0 9 * * 1"_s, false);
    // Saved before the store's update is awaited, so that the reload which follows the new jobs
    // can find the run.
    saveRun(alpha, 3600, 1);
    QSignalSpy loaded(&view, &MenuBarPopoverView::recentLogsLoadFinished);
    waitForJobs(3);
    // The map fills only when the run has been read. Rendering earlier could show the rows without
    // the failure.
    ASSERT_TRUE(test::waitUntil([&] { return !view.lastLogByJob().isEmpty(); }));
    // Three rows of 50 and the 96 around them give 246.
    render(u"popover-jobs-light"_s, AppearanceMode::Light, 246);
    render(u"popover-jobs-dark"_s, AppearanceMode::Dark, 246);
}

} // namespace
} // namespace velmora

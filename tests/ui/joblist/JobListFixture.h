/*
 * Seeds jobs, runs and automations, shows the main window with the list pane, and reads rows back
 * as facts, rectangles and button positions. Tests save jobs and runs first, wait until the store
 * has them, then call showView(), which sets `pane`; the row helpers go through that pointer and
 * need it. After a later change, settle() lets pending loads arrive and renews the model and
 * layout, so that row positions can be relied on again. Times come from the fixture's clock.
 */
#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/launchd/FakeServiceRunner.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/routines/RoutineTestDoubles.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/WindowVisibility.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/HomeDatabase.h"
#include "support/MainWindowFixture.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingWorkspace.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/joblist/JobListDelegate.h"
#include "ui/joblist/JobListModel.h"
#include "ui/joblist/JobListPane.h"
#include "ui/joblist/JobListView.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace velmora::test {

/**
 * The main window's root with the list pane in its slot and a recording workspace. The clock stands at
 * 12:00 UTC.
 */
class JobListFixture : public MainWindowFixture
{
protected:
    JobListFixture()
        : MainWindowFixture({.start = QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc())})
    {
    }

    ~JobListFixture() override
    {
        finishRuns();
        // The pane works with the workspace below, which goes before the fixture's own members.
        view.reset();
    }

    MainWindowView& showView(SidebarItem destination = SidebarItem::AllJobs, QSize size = QSize(1000, 640))
    {
        buildView();
        pane = JobListPane::install(*view, clock, workspace);
        view->resize(size);
        // Size and destination are set before the window is presented, so the first rows laid out
        // are already those the test asks for.
        view->setSidebarItem(destination);
        present();
        settle();
        return *view;
    }

    /** Lets the loads that showing or a change started arrive, then renews the model. */
    void settle()
    {
        // Neither wait is checked: if nothing is being loaded, the wait runs out and settle() goes
        // on without a failure.
        QSignalSpy loaded(view.get(), &MainWindowView::logsByJobChanged);
        waitForCount(loaded, 1, 300);
        if (view->automationStore()) {
            QSignalSpy automations(view->automationStore(), &CodexAutomationStore::automationsChanged);
            waitForCount(automations, 1, 100);
        }
        QCoreApplication::processEvents();
        view->flush();
        // Item views put off their layout; forcing it here makes rowRect() answer for the renewed
        // rows.
        list()->doItemsLayout();
    }

    CronJob saveJob(const QString& name, const QString& schedule = QStringLiteral("*/5 * * * *"), bool active = true,
                    const QString& command = QStringLiteral("true"))
    {
        // The job goes straight to the database, not through the job store, so callers wait for
        // the store before they look for the row.
        CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, active, CronJob::JobType::Command,
                                      std::nullopt, std::nullopt, CronJob::ExecutionPermission::Unrestricted,
                                      clock.now());
        database->saveJob(job);
        return job;
    }

    /** A finished run of `seconds` that started `ago` seconds before the clock. */
    void saveRun(const QString& jobId, qint64 ago, int exitCode, qint64 seconds = 5)
    {
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Scheduled,
                                                clock.now().addSecs(-ago));
        // With the clock at 12:00, `ago` 600 and 5 seconds give a run from 11:50:00 to 11:50:05.
        // Keep `ago` at least as large as `seconds`, or the run ends in the future.
        log.finishedAt = log.startedAt.addSecs(seconds);
        log.exitCode = exitCode;
        database->saveLog(log);
    }

    void setAutomations(const QList<CodexAutomation>& automations)
    {
        {
            std::lock_guard lock(automationSource->mutex);
            automationSource->automations = automations;
        }
        if (view && view->automationStore()) {
            // The spy is made before reload(), so a signal sent during that call counts too.
            // Before a view exists, just the source is filled, and tests repeat the call after
            // showView().
            QSignalSpy published(view->automationStore(), &CodexAutomationStore::automationsChanged);
            view->automationStore()->reload();
            EXPECT_TRUE(waitForCount(published, 1));
            QCoreApplication::processEvents();
            view->flush();
        }
    }

    JobListView* list() const { return pane->listView(); }
    JobListModel* rows() const { return pane->listModel(); }
    // A job can stand in several sections; this finds its first row. An unknown id gives -1, for
    // which rowRect() has no rectangle.
    int rowOf(const QString& rowID) const { return rows()->firstRowOf(rowID).value_or(-1); }
    QRect rowRect(const QString& rowID) const { return list()->visualRect(rows()->index(rowOf(rowID))); }
    JobListRowFacts facts(const QString& rowID) const
    {
        const JobListItem* item = rows()->itemAt(rowOf(rowID));
        EXPECT_NE(item, nullptr) << rowID.toStdString();
        return item ? pane->context().facts(*item) : JobListRowFacts{};
    }
    /** The centre of a row's hover button, once the pointer is on the row. */
    QPoint quickActionCentre(const QString& rowID, JobListQuickAction::Id action)
    {
        const QRect rect = rowRect(rowID);
        QTest::mouseMove(list()->viewport(), rect.center());
        // Hover is also set directly, so the buttons do not depend on the mouse event having been
        // handled.
        view->setHoveredJobID(rowID);
        const int row = rowOf(rowID);
        for (const JobListDelegate::ActionHit& hit : list()->rowDelegate()->quickActionHits(rows()->index(row), rect)) {
            if (hit.action.id == action) {
                return hit.rect.center().toPoint();
            }
        }
        ADD_FAILURE() << "no such hover button on " << rowID.toStdString();
        return {};
    }

    RecordingWorkspace workspace;
    JobListPane* pane = nullptr;
};

} // namespace velmora::test

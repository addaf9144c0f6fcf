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
 * The main window's root on a real job store and database in a temporary home, with the list pane in its
 * slot, an automation store fed from the test and a recording workspace. The clock stands at 12:00 UTC.
 */
class JobListFixture : public ::testing::Test
{
protected:
    JobListFixture()
    {
        database = openHomeDatabase(home);
        settings = std::make_unique<SettingsStore>(settingsFile, loginItem, clock, SettingsStore::runDatabase(*database));
        store = std::make_unique<JobStore>(*database, clock, notificationService, nullptr);
        history = std::make_unique<RunHistoryStore>(RunHistoryStore::reads(*database));
        QSignalSpy listed(store.get(), &JobStore::jobsChanged);
        EXPECT_TRUE(waitForCount(listed, 1));
    }

    ~JobListFixture() override
    {
        for (const QString& file : std::as_const(gates)) {
            release(file);
        }
        if (store) {
            EXPECT_TRUE(waitUntil([&] { return store->runningJobCounts().isEmpty(); }, 30000));
        }
        view.reset();
        history.reset();
        store.reset();
    }

    MainWindowView& showView(SidebarItem destination = SidebarItem::AllJobs, QSize size = QSize(1000, 640))
    {
        MainWindowView::Dependencies dependencies{
            clock,
            toasts,
            *history,
            [this] {
                return std::make_unique<CodexAutomationStore>(
                    clock, [source = automationSource](const QString&, const QDateTime&, const QTimeZone&) {
                        std::lock_guard lock(source->mutex);
                        return CodexAutomationStore::LoadResult{source->automations, std::nullopt};
                    });
            },
            [this] {
                // No service is registered and launchctl is scripted: refreshing runs no process.
                return std::make_unique<ServiceStore>(
                    ServiceManager(*database, std::make_shared<FakeServiceRunner>(), home.path(),
                                   QStringLiteral("/opt/velmora/launchctl")),
                    nullptr);
            },
            [this] { return std::make_unique<ClaudeRoutineStore>(routineAPI, settingsFile); },
            {},
        };
        view = std::make_unique<MainWindowView>(*store, *settings, visibility, notifications, std::move(dependencies));
        pane = JobListPane::install(*view, clock, workspace);
        view->resize(size);
        view->setSidebarItem(destination);
        view->show();
        visibility.set(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
        return *view;
    }

    /** Lets the loads that showing or a change started arrive, then renews the model. */
    void settle()
    {
        QSignalSpy loaded(view.get(), &MainWindowView::logsByJobChanged);
        waitForCount(loaded, 1, 300);
        if (view->automationStore()) {
            QSignalSpy automations(view->automationStore(), &CodexAutomationStore::automationsChanged);
            waitForCount(automations, 1, 100);
        }
        QCoreApplication::processEvents();
        view->flush();
        list()->doItemsLayout();
    }

    CronJob saveJob(const QString& name, const QString& schedule = QStringLiteral("*/5 * * * *"), bool active = true,
                    const QString& command = QStringLiteral("true"))
    {
        CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, active, CronJob::JobType::Command,
                                      std::nullopt, std::nullopt, CronJob::ExecutionPermission::Unrestricted,
                                      clock.now());
        database->saveJob(job);
        return job;
    }

    void waitForJobs(qsizetype count)
    {
        EXPECT_TRUE(waitUntil([&] { return store->jobs().size() == count; }));
        QCoreApplication::processEvents();
    }

    /** A finished run of `seconds` that started `ago` seconds before the clock. */
    void saveRun(const QString& jobId, qint64 ago, int exitCode, qint64 seconds = 5)
    {
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Scheduled,
                                                clock.now().addSecs(-ago));
        log.finishedAt = log.startedAt.addSecs(seconds);
        log.exitCode = exitCode;
        database->saveLog(log);
    }

    /** A command that runs until the test releases it. */
    QString gatedCommand(const QString& name)
    {
        const QString file = home.filePath(name + QStringLiteral(".go"));
        gates.append(file);
        return QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done").arg(file);
    }
    void release(const QString& file) { (void)QFile(file).open(QIODevice::WriteOnly); }

    void setAutomations(const QList<CodexAutomation>& automations)
    {
        {
            std::lock_guard lock(automationSource->mutex);
            automationSource->automations = automations;
        }
        if (view && view->automationStore()) {
            QSignalSpy published(view->automationStore(), &CodexAutomationStore::automationsChanged);
            view->automationStore()->reload();
            EXPECT_TRUE(waitForCount(published, 1));
            QCoreApplication::processEvents();
            view->flush();
        }
    }

    JobListView* list() const { return pane->listView(); }
    JobListModel* rows() const { return pane->listModel(); }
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

    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc())};
    SettingsFile settingsFile{home.filePath(QStringLiteral("config/settings.json"))};
    FakeLoginItem loginItem;
    RecordingNotifier notifier;
    NotificationService notificationService{notifier};
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<RunHistoryStore> history;
    WindowVisibility visibility;
    AppNotifications notifications;
    ToastCenter toasts;
    RecordingWorkspace workspace;
    UnusedRoutineAPI routineAPI;
    struct AutomationSource
    {
        std::mutex mutex;
        QList<CodexAutomation> automations;
    };
    std::shared_ptr<AutomationSource> automationSource = std::make_shared<AutomationSource>();
    std::unique_ptr<MainWindowView> view;
    JobListPane* pane = nullptr;
    QStringList gates;
};

} // namespace velmora::test

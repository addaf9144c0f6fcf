#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/HomeDatabase.h"
#include "support/RecordingNotifier.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/tray/MenuBarJobRow.h"
#include "ui/tray/MenuBarPopoverView.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

/**
 * A real job store and run history on a temporary database, a clock standing at Monday 2 March 2026
 * 09:59:30 and a light appearance. Jobs and runs are written straight to the database; the store
 * publishes them.
 */
class PopoverFixture : public KitTest
{
protected:
    PopoverFixture()
    {
        database = openHomeDatabase(home);
        history = std::make_unique<RunHistoryStore>(RunHistoryStore::reads(*database));
    }

    /** A run history whose recent-runs read is `lastFinished`; the other reads go to the database. */
    RunHistoryStore& historyReading(std::function<QHash<QString, ExecutionLog>(const QDateTime&)> lastFinished)
    {
        RunHistoryStore::Reads reads = RunHistoryStore::reads(*database);
        reads.lastFinishedByJob = std::move(lastFinished);
        history = std::make_unique<RunHistoryStore>(std::move(reads));
        return *history;
    }

    /** The store once its first job list has arrived. */
    JobStore& startStore()
    {
        store = std::make_unique<JobStore>(*database, clock, notifications, nullptr);
        QSignalSpy listed(store.get(), &JobStore::jobsChanged);
        EXPECT_TRUE(waitForCount(listed, 1));
        return *store;
    }

    CronJob saveJob(const QString& name, const QString& schedule = QStringLiteral("*/5 * * * *"), bool active = true,
                    const QString& command = QStringLiteral("true"),
                    CronJob::ExecutionPermission permission = CronJob::ExecutionPermission::Unrestricted)
    {
        const CronJob job =
            CronJob::create(CronJob::newId(), name, schedule, command, active, CronJob::JobType::Command, std::nullopt,
                            std::nullopt, permission, clock.now());
        database->saveJob(job);
        return job;
    }

    /** A run of `job` started `secsAgo` before the clock's now; no exit code means still running. */
    void saveRun(const CronJob& job, qint64 secsAgo, std::optional<qint64> exitCode)
    {
        ExecutionLog log = ExecutionLog::create(
            ExecutionLog::newId(), job.id, ExecutionLog::ExecutionTrigger::Scheduled, clock.now().addSecs(-secsAgo));
        if (exitCode) {
            log.finishedAt = log.startedAt.addSecs(1);
            log.exitCode = exitCode;
        }
        database->saveLog(log);
    }

    /** Waits for the store to publish `count` jobs. */
    void waitForJobs(qsizetype count)
    {
        EXPECT_TRUE(waitUntil([&] { return store->jobs().size() == count; }));
    }

    /** Shows the view and waits for the load its showing starts. */
    static void showAndLoad(MenuBarPopoverView& view)
    {
        QSignalSpy loaded(&view, &MenuBarPopoverView::recentLogsLoadFinished);
        view.show();
        EXPECT_TRUE(waitForCount(loaded, 1));
    }

    static MenuBarJobRow* rowNamed(const MenuBarPopoverView& view, const QString& name)
    {
        for (MenuBarJobRow* row : view.rows()) {
            if (row->job().name == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 59, 30))};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
    std::unique_ptr<RunHistoryStore> history;
    std::unique_ptr<JobStore> store;
};

} // namespace velmora::test

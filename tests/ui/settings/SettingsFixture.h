/*
 * Gives settings tests real stores over a temporary database, with the clock, notifier, login
 * item, workspace, prompter and HTTP server under the test's control. SetUp() builds the three
 * stores from the members, and dependencies() then hands them to a model or view. A test steers
 * the outcome by changing a fake or seeding rows with saveJob() and saveRun(), then checks what
 * the recorders took down. A subclass that needs its own database functions sets runDatabase
 * before this SetUp() runs.
 */
#pragma once

#include "core/model/ExecutionLog.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/settings/SettingsFile.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/UpdateChecker.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/HomeDatabase.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingPrompter.h"
#include "support/RecordingWorkspace.h"
#include "support/TempHome.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/settings/SettingsModel.h"

#include <memory>

namespace velmora::test {

/**
 * A settings sheet's world: a temporary home and database, the real settings, job and update stores,
 * a recording notifier, login item, workspace and prompter.
 */
class SettingsFixture : public KitTest
{
protected:
    SettingsFixture()
        : database(openHomeDatabase(home))
    {
    }

    void SetUp() override
    {
        KitTest::SetUp();
        // The same version the checker is given below, so an update check finds nothing newer
        // unless a test sets another response.
        server.respond(200, "{\"version\":\"0.1.0\"}");
        settings = std::make_unique<SettingsStore>(settingsFile, loginItem, clock,
                                                   runDatabase ? *runDatabase : SettingsStore::runDatabase(*database));
        // Needs settings to exist already, as it takes a plain pointer to them.
        jobs = std::make_unique<JobStore>(*database, clock, notifications, settings.get());
        updates = std::make_unique<UpdateChecker>(server.baseUrl(), QStringLiteral("0.1.0"), clock);
    }

    // Dereferences the stores, so it is valid only after SetUp().
    SettingsModel::Dependencies dependencies()
    {
        return {*settings, *jobs, *updates, notifications, loginItem, workspace, prompter, database->dbPath(),
                readPermission};
    }

    /** A finished run of `jobId` that started at `startedAt`. */
    void saveRun(const QString& jobId, const QDateTime& startedAt)
    {
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), jobId, ExecutionLog::ExecutionTrigger::Manual,
                                                startedAt);
        log.finishedAt = startedAt.addSecs(5);
        log.exitCode = 0;
        database->saveLog(log);
    }

    CronJob saveJob(const QString& name, bool active)
    {
        CronJob job = CronJob::create(CronJob::newId(), name, QStringLiteral("0 9 * * *"), QStringLiteral("true"),
                                      active, CronJob::JobType::Command, std::nullopt, std::nullopt,
                                      CronJob::ExecutionPermission::Unrestricted, clock.now());
        database->saveJob(job);
        return job;
    }

    // Stays first: the constructor opens database from it. Members are destroyed in reverse order,
    // so the stores go before the database, clock and settings file they were built on.
    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 3, 20), QTime(12, 0))};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
    SettingsFile settingsFile{home.filePath(QStringLiteral("config/Velmora/settings.json"))};
    FakeLoginItem loginItem;
    RecordingWorkspace workspace;
    RecordingPrompter prompter;
    LocalHttpServer server;
    std::optional<SettingsStore::RunDatabase> runDatabase;
    // Left empty, the status the model reports follows notifier.status.
    std::function<Notifier::AuthorizationStatus()> readPermission;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<JobStore> jobs;
    std::unique_ptr<UpdateChecker> updates;
};

} // namespace velmora::test

#pragma once

#include "core/model/CronJob.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/shell/ToastCenter.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/RecordingPrompter.h"
#include "support/HomeDatabase.h"
#include "support/LocalDateTime.h"
#include "support/RecordingNotifier.h"
#include "support/TempHome.h"
#include "ui/editor/JobFormModel.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

/**
 * A real job store on a temporary database, a shared toast centre and a clock standing at Monday
 * 2 March 2026 20:30 local time (the executables pin a zone with daylight-saving changes).
 */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
        : database(openHomeDatabase(home))
        , store(*database, clock, notifications, nullptr)
    {
    }

    std::unique_ptr<JobFormModel> addForm()
    {
        return std::make_unique<JobFormModel>(store, toasts, clock, QTimeZone::systemTimeZone());
    }

    std::unique_ptr<JobFormModel> editForm(const CronJob& job)
    {
        return std::make_unique<JobFormModel>(store, toasts, clock, QTimeZone::systemTimeZone(), job);
    }

    /** A job as the store would hold it, not yet written. */
    CronJob storedJob(const QString& schedule = QStringLiteral("0 9 * * 1-5"),
                      CronJob::JobType type = CronJob::JobType::Command) const
    {
        return CronJob::create(CronJob::newId(), QStringLiteral("backup"), schedule,
                               type == CronJob::JobType::Command ? QStringLiteral("tar czf b.tgz src") : QString(),
                               true, type,
                               isPrompt(type) ? std::optional<QString>(QStringLiteral("summarise")) : std::nullopt,
                               std::nullopt, CronJob::ExecutionPermission::Unrestricted,
                               localDateTime(2026, 1, 5, 8, 0));
    }

    /** An existing folder in the temporary home. */
    QString folder(const QString& name) const
    {
        QDir(home.path()).mkpath(name);
        return home.filePath(name);
    }

    QList<CronJob> savedJobs() { return database->fetchAllJobs(); }

    TempHome home;
    FakeClock clock{localDateTime(2026, 3, 2, 20, 30)};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
    JobStore store;
    ToastCenter toasts;
    RecordingPrompter prompter;
};

} // namespace velmora::test

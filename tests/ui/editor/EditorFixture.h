#pragma once

#include "core/model/CronJob.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/NotificationService.h"
#include "services/shell/ToastCenter.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/RecordingPrompter.h"
#include "support/HomeDatabase.h"
#include "support/RecordingNotifier.h"
#include "support/TempHome.h"
#include "ui/editor/JobFormModel.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

/**
 * A real job store on a temporary database, a shared toast centre and a clock in Berlin, a zone with
 * daylight-saving changes, standing at Monday 2 March 2026 20:30 there. The executable itself runs in UTC, so
 * every day and time the editor shows must come from the clock's zone.
 */
class EditorFixture : public ::testing::Test
{
public:
    static QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

protected:
    EditorFixture()
        : database(openHomeDatabase(home))
        , store(*database, clock, notifications, nullptr)
    {
    }

    /** A wall-clock time in Berlin. */
    static QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
    }

    std::unique_ptr<JobFormModel> addForm() { return std::make_unique<JobFormModel>(store, toasts, clock); }

    std::unique_ptr<JobFormModel> editForm(const CronJob& job)
    {
        return std::make_unique<JobFormModel>(store, toasts, clock, job);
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
                               at(2026, 1, 5, 8, 0));
    }

    /** An existing folder in the temporary home. */
    QString folder(const QString& name) const
    {
        QDir(home.path()).mkpath(name);
        return home.filePath(name);
    }

    QList<CronJob> savedJobs() { return database->fetchAllJobs(); }

    TempHome home;
    FakeClock clock{at(2026, 3, 2, 20, 30), berlin()};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
    JobStore store;
    ToastCenter toasts;
    RecordingPrompter prompter;
};

} // namespace velmora::test

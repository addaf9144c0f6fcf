#pragma once

#include "core/model/CronJob.h"
#include "services/jobs/NotificationService.h"
#include "storage/DatabaseService.h"
#include "support/FakeClock.h"
#include "support/HomeDatabase.h"
#include "support/RecordingNotifier.h"
#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

/** A temporary home with its own database file and a recording notifier, for tests that run real jobs. */
class EngineFixture : public ::testing::Test
{
protected:
    EngineFixture()
        : database(openHomeDatabase(home))
    {
    }

    /** Saves a job straight to the database and gives it back. */
    CronJob saveJob(const QString& name, const QString& command, const QString& schedule = QStringLiteral("* * * * *"),
                    CronJob::JobType type = CronJob::JobType::Command, std::optional<QString> prompt = std::nullopt)
    {
        CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, true, type, std::move(prompt),
                                      std::nullopt, CronJob::ExecutionPermission::Unrestricted, clock.now());
        database->saveJob(job);
        return job;
    }

    /** Puts an executable /bin/sh script into ~/.local/bin, first on the jobs' search path. */
    void installTool(const QString& name, const QByteArray& script)
    {
        const QString path = home.filePath(QStringLiteral(".local/bin/") + name);
        writeFile(path, "#!/bin/sh\n" + script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 59, 30))};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
};

} // namespace velmora::test

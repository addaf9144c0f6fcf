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
#include "support/RecordingPrompter.h"
#include "support/RecordingWorkspace.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"
#include "ui/jobdetail/RunReader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

/** Readable QString values in gtest messages. */
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace velmora::test {

/** Runs what widgets post to themselves: children added to a shown parent show on the next pass. */
inline void flushLayout()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/**
 * Holds every read until the test answers it, in any order. As with the real store, nothing is
 * delivered once the reader's context is gone.
 */
class ManualRunReader
{
public:
    template <typename T>
    struct Pending
    {
        QString id;
        QPointer<QObject> context;
        RunReader::Done<T> done;
        bool answered = false;
    };

    QList<Pending<QList<ExecutionLog>>> runs;
    QList<Pending<std::optional<ExecutionLog>>> logs;

    RunReader reader()
    {
        return RunReader{
            .runsOfJob = [this](const QString& jobId, qint64, QObject* context,
                                RunReader::Done<QList<ExecutionLog>> done) {
                runs.append({jobId, context, std::move(done)});
            },
            .runLog = [this](const QString& runId, QObject* context, RunReader::Done<std::optional<ExecutionLog>> done) {
                logs.append({runId, context, std::move(done)});
            },
            // No last lines first: a sheet waits for the whole record.
            .runTail = {},
        };
    }

    template <typename T>
    static void answer(Pending<T>& pending, Outcome<T> outcome)
    {
        ASSERT_FALSE(pending.answered);
        pending.answered = true;
        if (pending.context) {
            pending.done(outcome);
        }
    }

    template <typename T>
    static Outcome<T> value(T value)
    {
        return Outcome<T>{std::move(value), {}};
    }

    template <typename T>
    static Outcome<T> failure(const char* message)
    {
        return Outcome<T>{std::nullopt, QString::fromUtf8(message)};
    }
};

/**
 * A real job store and run history on a temporary database, a clock in Tokyo standing at Tuesday
 * 10 March 2026 12:00, and the prompt and desktop fakes.
 */
class JobDetailFixture : public ::testing::Test
{
public:
    static QTimeZone tokyo() { return QTimeZone("Asia/Tokyo"); }
    static QDateTime at(int day, int hour, int minute, int second = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), tokyo());
    }

protected:
    JobDetailFixture()
        : database(openHomeDatabase(home))
        , store(*database, clock, notifications, nullptr)
        , history(RunHistoryStore::reads(*database))
    {
    }

    /** A job written to the database. */
    CronJob saveJob(const QString& command = QStringLiteral("echo hi"), bool active = true,
                    CronJob::JobType type = CronJob::JobType::Command, std::optional<QString> prompt = std::nullopt,
                    std::optional<QString> folder = std::nullopt)
    {
        CronJob job = CronJob::create(CronJob::newId(), QStringLiteral("夜間バックアップ"), QStringLiteral("0 9 * * *"),
                                      command, active, type, std::move(prompt), std::move(folder),
                                      CronJob::ExecutionPermission::Unrestricted, at(1, 8, 0));
        database->saveJob(job);
        return job;
    }

    /** A run written to the database; no exit code means still running. */
    ExecutionLog saveRun(const CronJob& job, const QDateTime& started, std::optional<double> seconds,
                         std::optional<qint64> exit, QString out = {}, QString err = {},
                         ExecutionLog::ExecutionTrigger trigger = ExecutionLog::ExecutionTrigger::Scheduled)
    {
        ExecutionLog log = ExecutionLog::create(ExecutionLog::newId(), job.id, trigger, started);
        if (seconds) {
            log.finishedAt = started.addMSecs(qint64(*seconds * 1000));
        }
        log.exitCode = exit;
        log.stdout = std::move(out);
        log.stderr = std::move(err);
        database->saveLog(log);
        return log;
    }

    /**
     * Lets the real run history's reads finish and hand over their answers, also the reads those answers
     * start (the run log sheet reads an output's last lines, then the whole record).
     */
    void settleReads()
    {
        for (int round = 0; round < 3; ++round) {
            history.waitForReads();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    TempHome home;
    FakeClock clock{at(10, 12, 0), tokyo()};
    RecordingNotifier notifier;
    NotificationService notifications{notifier};
    std::unique_ptr<DatabaseService> database;
    JobStore store;
    RunHistoryStore history;
    RecordingPrompter prompter;
    RecordingWorkspace workspace;
    ManualRunReader manual;
};

} // namespace velmora::test

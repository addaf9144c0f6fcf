#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "services/jobs/JobRunner.h"
#include "services/jobs/RunLimits.h"
#include "services/jobs/ValidationError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Clock;
class DatabaseService;
class NotificationService;
class SettingsStore;

/**
 * The main-thread store of the user's jobs and their run state: the job list (kept current by watching
 * the database), the earliest next run and each active job's next run, the runs in progress per job, and
 * the last error of the job-list watch. It validates and saves jobs, runs them through its runner, and
 * reports each new failed scheduled run once. The list is never edited in memory: every change is a
 * database write that the watch publishes.
 */
class JobStore : public QObject
{
    Q_OBJECT

public:
    struct NextExecution
    {
        QString jobName;
        QDateTime date;
        bool operator==(const NextExecution&) const = default;
    };

    /** A refused or failed write: the first failed rule, or the database's own description. */
    struct Error
    {
        std::optional<ValidationError> validation;
        QString message;
    };

    /** One failed scheduled run as the failure watch reads it. */
    struct FailureSnapshot
    {
        QString id;
        QString jobId;
        int exitCode = 1;
    };

    /** Runs on a worker once per store after the watches started; blocking there is fine. */
    using LegacyCleanup = std::function<void()>;

    JobStore(DatabaseService& database, Clock& clock, NotificationService& notifications, SettingsStore* settings,
             LegacyCleanup legacyCleanup = {}, RunLimits limits = {}, QObject* parent = nullptr);
    ~JobStore() override;

    const QList<CronJob>& jobs() const { return m_jobs; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<NextExecution>& nextExecution() const { return m_nextExecution; }
    const QHash<QString, QDateTime>& nextExecutionByJob() const { return m_nextExecutionByJob; }
    const QHash<QString, int>& runningJobCounts() const { return m_runner.runningJobCounts(); }
    bool isRunning(const QString& jobId) const { return m_runner.isRunning(jobId); }
    std::optional<QDateTime> nextExecutionFor(const CronJob& job) const;

    /** Forgets the last error once the user has seen it; emits only when there was one. */
    void clearError();

    /** Recomputes every active job's next run from the current time. */
    void updateNextExecution();
    /** Re-reads the job list; on failure the list stays and the error comes back. Next runs are not recomputed. */
    std::optional<QString> reload();
    /** Deletes the job and its runs; the list changes when the watch delivers. */
    std::optional<Error> deleteJob(const CronJob& job);

    /** Saves an existing job; one whose row is gone (deleted elsewhere) is refused and nothing is written. */
    std::optional<Error> updateJob(const CronJob& job);
    /** Saves a new job under a new id. */
    std::optional<Error> addJob(const QString& name, const QString& schedule, const QString& command,
                                CronJob::JobType jobType, const std::optional<QString>& prompt,
                                const std::optional<QString>& workingDirectory,
                                CronJob::ExecutionPermission executionPermission);
    /** Pausing saves as it is; resuming validates the whole job again. A deleted job stays deleted. */
    std::optional<Error> toggleJob(const CronJob& job);
    static std::optional<QString> validateWorkingDirectory(const std::optional<QString>& path);

    JobRunner::Ticket runJob(const CronJob& job, ExecutionLog::ExecutionTrigger trigger, QObject* context = nullptr,
                             JobRunner::Completion done = {});
    JobRunner::Ticket runJobManually(const CronJob& job, QObject* context = nullptr, JobRunner::Completion done = {});
    JobRunner& runner() { return m_runner; }

    /** The error of a save whose job no longer exists. */
    static const QString& deletedJobMessage();

    /** The failure watch's query, byte for byte. */
    static const QString& failedRunsSql();

signals:
    void jobsChanged();
    void errorChanged();
    void nextExecutionByJobChanged();
    void nextExecutionChanged();
    void runningJobCountsChanged();
    /** The one-time clean-up of older versions' agents has finished. */
    void setupFinished();

private:
    void setup();
    void startObservations();
    void setJobs(const QList<CronJob>& jobs);
    void handleFailureSnapshot(const QList<FailureSnapshot>& snapshots);
    void forgetVanishedFailures(const QSet<QString>& candidates);
    bool notificationsEnabled() const;
    enum class Write { Insert, Update };
    std::optional<Error> save(const CronJob& job, Write write);
    std::optional<Error> validateAndSave(const CronJob& job, Write write);

    DatabaseService& m_database;
    Clock& m_clock;
    NotificationService& m_notifications;
    QPointer<SettingsStore> m_settings;
    LegacyCleanup m_legacyCleanup;
    JobRunner m_runner;

    QList<CronJob> m_jobs;
    std::optional<QString> m_error;
    std::optional<NextExecution> m_nextExecution;
    QHash<QString, QDateTime> m_nextExecutionByJob;
    /** The database watches on the job list and on failed runs; they end with the store. */
    struct Watches;
    std::unique_ptr<Watches> m_watches;
    QSet<QString> m_knownFailureIDs;
    bool m_failureBaselineReady = false;
};

} // namespace velmora

/*
 * Job changes go out as database writes that return their error to the caller, and come back as
 * queued deliveries from a watch, which replace the list and recompute the next runs. Reload is
 * the one direct read into the list. A second watch delivers the newest failed scheduled runs,
 * which are compared with the ids already seen to find the ones to notify. Setup starts both
 * watches on a later event-loop pass and then runs the legacy clean-up, if one was given.
 */
#include "services/jobs/JobStore.h"

#include "core/schedule/CronParser.h"
#include "platform/Clock.h"
#include "services/jobs/JobStoreLog.h"
#include "services/jobs/JobValidator.h"
#include "services/jobs/NotificationService.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/BackgroundTask.h"
#include "storage/DatabaseService.h"
#include "storage/sql/Observation.h"
#include "storage/sql/Statement.h"


namespace velmora {

namespace {

// A DatabaseError's what() is its message in UTF-8.
QString jobStoreErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Database errors stay inside the store and leave it as the user's message.
std::optional<JobStore::Error> attempt(const std::function<void()>& write)
{
    try {
        write();
        return std::nullopt;
    } catch (const std::exception& error) {
        return JobStore::Error{std::nullopt, jobStoreErrorText(error)};
    }
}

QList<JobStore::FailureSnapshot> fetchFailedRuns(Connection& connection)
{
    Statement statement = connection.prepare(JobStore::failedRunsSql());
    QList<JobStore::FailureSnapshot> snapshots;
    while (statement.step()) {
        snapshots.append({statement.text(QStringLiteral("id")).value_or(QString()),
                          statement.text(QStringLiteral("jobId")).value_or(QString()),
                          static_cast<int>(statement.int64(QStringLiteral("exitCode")).value_or(1))});
    }
    return snapshots;
}

// Asks in blocks so that one statement never carries more than 500 placeholders: 1,200 ids become
// three queries of 500, 500 and 200. An empty list runs no query and returns an empty set.
QSet<QString> existingRunIds(Connection& connection, const QList<QString>& ids)
{
    QSet<QString> existing;
    constexpr qsizetype chunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        const QList<QString> part = ids.mid(start, chunk);
        QStringList marks(part.size(), QStringLiteral("?"));
        Statement statement = connection.prepare(QStringLiteral("SELECT id FROM execution_logs WHERE id IN (%1)")
                                                     .arg(marks.join(u',')));
        for (int i = 0; i < part.size(); ++i) {
            statement.bind(i + 1, part[i]);
        }
        while (statement.step()) {
            existing.insert(statement.text(QStringLiteral("id")).value_or(QString()));
        }
    }
    return existing;
}

} // namespace

// The runner gets a callback rather than a value, so each call reads the setting as it is then.
// m_settings is declared before m_runner and is therefore already set when the runner is built.
JobStore::JobStore(DatabaseService& database, Clock& clock, NotificationService& notifications,
                   SettingsStore* settings, LegacyCleanup legacyCleanup, RunLimits limits, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_settings(settings)
    , m_legacyCleanup(std::move(legacyCleanup))
    , m_runner(database, clock, notifications, [this] { return notificationsEnabled(); }, limits)
{
    connect(&m_runner, &JobRunner::runningJobCountsChanged, this, &JobStore::runningJobCountsChanged);
    // Queued, so the caller can connect to the signals before setup emits setupFinished, which
    // without a clean-up happens inside setup itself.
    QMetaObject::invokeMethod(this, &JobStore::setup, Qt::QueuedConnection);
}

struct JobStore::Watches
{
    ObservationHandle jobs;
    ObservationHandle logs;
};

// Must stand below the definition of Watches, because destroying the unique_ptr needs the complete
// type.
JobStore::~JobStore() = default;

const QString& JobStore::failedRunsSql()
{
    static const QString sql = QStringLiteral("    SELECT id, jobId, exitCode FROM execution_logs\n"
                                              "    WHERE exitCode IS NOT NULL AND exitCode != 0 AND trigger = 'scheduled'\n"
                                              "    ORDER BY startedAt DESC LIMIT 50");
    return sql;
}

// Emits setupFinished with or without a clean-up, and after a failed one too, so a listener is not
// left waiting.
void JobStore::setup()
{
    startObservations();
    if (!m_legacyCleanup) {
        emit setupFinished();
        return;
    }
    // The clean-up runs programs and deletes files; the main thread only waits for its end.
    BackgroundTask::run(
        this,
        [cleanup = m_legacyCleanup] {
            cleanup();
            return true;
        },
        [this](const Outcome<bool>& outcome) {
            if (!outcome.ok()) {
                qCWarning(jobStoreLog).noquote() << QStringLiteral("Legacy clean-up failed: %1").arg(outcome.error);
            }
            emit setupFinished();
        });
}

void JobStore::startObservations()
{
    m_watches = std::make_unique<Watches>();
    m_watches->jobs = observe<QList<CronJob>>(
        m_database.writer(), [](Connection& connection) { return DatabaseService::fetchAllJobs(connection); }, this,
        [this](QList<CronJob> jobs) {
            // The delivery is passed on as a queued call to the store, so these members change on
            // its own thread; a call still pending when the store is destroyed is dropped by Qt.
            QMetaObject::invokeMethod(
                this,
                [this, jobs = std::move(jobs)] {
                    // The list goes first: updateNextExecution() reads m_jobs.
                    setJobs(jobs);
                    updateNextExecution();
                },
                Qt::QueuedConnection);
        },
        [this](const DatabaseError& error) {
            QMetaObject::invokeMethod(
                this,
                [this, message = error.message()] {
                    // The list keeps its last contents. The message stays until clearError(), even
                    // if a later delivery succeeds.
                    m_error = message;
                    emit errorChanged();
                },
                Qt::QueuedConnection);
        });
    m_watches->logs = observe<QList<FailureSnapshot>>(
        m_database.writer(), &fetchFailedRuns, this,
        [this](QList<FailureSnapshot> snapshots) {
            QMetaObject::invokeMethod(
                this, [this, snapshots = std::move(snapshots)] { handleFailureSnapshot(snapshots); },
                Qt::QueuedConnection);
        },
        [](const DatabaseError&) {});
}

void JobStore::setJobs(const QList<CronJob>& jobs)
{
    m_jobs = jobs;
    emit jobsChanged();
}

// The pointer is also null once the settings object has been destroyed; notifications then count
// as enabled.
bool JobStore::notificationsEnabled() const
{
    return m_settings ? m_settings->notificationsEnabled() : true;
}

// Finds new failures by comparing with the ids seen before. With a and b known, a delivery of b
// and c notifies c, leaves a, b and c known, and passes a to forgetVanishedFailures(). The first
// delivery only fills the baseline, so failures from before the start are not reported.
void JobStore::handleFailureSnapshot(const QList<FailureSnapshot>& snapshots)
{
    QSet<QString> current;
    for (const FailureSnapshot& snapshot : snapshots) {
        current.insert(snapshot.id);
    }
    // Ids are still recorded below while notifications are off, so switching them on does not
    // report old failures.
    if (m_failureBaselineReady && notificationsEnabled()) {
        for (const FailureSnapshot& snapshot : snapshots) {
            if (m_knownFailureIDs.contains(snapshot.id)) {
                continue;
            }
            const auto job = std::find_if(m_jobs.cbegin(), m_jobs.cend(),
                                          [&](const CronJob& j) { return j.id == snapshot.jobId; });
            if (job != m_jobs.cend()) {
                m_notifications.sendFailureNotification(job->name, snapshot.exitCode);
            }
        }
    }
    // Seen ids are kept while their runs exist, not only while they are among the newest: a run that falls
    // out of the window and comes back (when newer ones are deleted) must not be reported twice.
    const QSet<QString> outside = m_knownFailureIDs - current;
    m_knownFailureIDs.unite(current);
    m_failureBaselineReady = true;
    if (!outside.isEmpty()) {
        forgetVanishedFailures(outside);
    }
}

// Checks on a worker which of the given ids still have a row. The candidates are copied into both
// steps, so a delivery arriving meanwhile cannot change them.
void JobStore::forgetVanishedFailures(const QSet<QString>& candidates)
{
    BackgroundTask::run(
        this,
        [database = &m_database, ids = candidates.values()] {
            return database->writer().read([&](Connection& connection) { return existingRunIds(connection, ids); });
        },
        [this, candidates](const Outcome<QSet<QString>>& existing) {
            // A failed read keeps every id; the next delivery tries again. A vanished run never comes back:
            // its id can go even if the watch delivered again meanwhile.
            if (existing.ok()) {
                // Candidates a and b with only b still stored remove a. Ids learned since the read
                // began are not candidates and stay.
                m_knownFailureIDs.subtract(candidates - *existing.value);
            }
        });
}

// One reading of the clock and zone serves all jobs, so their times can be compared. Paused jobs
// and schedules without a next run get no entry.
void JobStore::updateNextExecution()
{
    QHash<QString, QDateTime> byJob;
    std::optional<NextExecution> earliest;
    const QDateTime now = m_clock.now();
    const QTimeZone zone = m_clock.timeZone();
    for (const CronJob& job : std::as_const(m_jobs)) {
        if (!job.isActive) {
            continue;
        }
        const std::optional<QDateTime> next = CronParser::nextExecution(job.schedule, now, zone);
        if (!next) {
            continue;
        }
        byJob.insert(job.id, *next);
        // Strictly earlier, so of two jobs due at the same moment the one first in the list is
        // named.
        if (!earliest || *next < earliest->date) {
            earliest = NextExecution{job.name, *next};
        }
    }
    // A directly connected slot of the first signal still reads the previous earliest run, because
    // m_nextExecution is replaced after it.
    m_nextExecutionByJob = byJob;
    emit nextExecutionByJobChanged();
    m_nextExecution = earliest;
    emit nextExecutionChanged();
}

// Looks up the last computed result and does not recompute; a job without an entry gives nullopt.
std::optional<QDateTime> JobStore::nextExecutionFor(const CronJob& job) const
{
    const auto it = m_nextExecutionByJob.constFind(job.id);
    return it == m_nextExecutionByJob.cend() ? std::nullopt : std::optional<QDateTime>(*it);
}

std::optional<QString> JobStore::reload()
{
    try {
        setJobs(m_database.fetchAllJobs());
        return std::nullopt;
    } catch (const std::exception& error) {
        return jobStoreErrorText(error);
    }
}

void JobStore::clearError()
{
    if (m_error) {
        m_error.reset();
        emit errorChanged();
    }
}

std::optional<JobStore::Error> JobStore::deleteJob(const CronJob& job)
{
    return attempt([&] { m_database.deleteJob(job); });
}

const QString& JobStore::deletedJobMessage()
{
    static const QString message = QStringLiteral("このジョブは削除されています。");
    return message;
}

// An update that matches no row becomes the deleted-job error instead of an insert, so a job
// removed elsewhere is not brought back.
std::optional<JobStore::Error> JobStore::save(const CronJob& job, Write write)
{
    if (write == Write::Insert) {
        return attempt([&] { m_database.insertJob(job); });
    }
    bool updated = false;
    // Checked before the flag, which is still false after an exception: a database error would
    // otherwise be reported as a deleted job.
    if (std::optional<Error> failed = attempt([&] { updated = m_database.updateJob(job); })) {
        return failed;
    }
    if (!updated) {
        return Error{std::nullopt, deletedJobMessage()};
    }
    return std::nullopt;
}

// Validation must come before normalising: normalized() turns a refused working directory into
// none, so the reverse order would save the job without its folder and report nothing.
std::optional<JobStore::Error> JobStore::validateAndSave(const CronJob& job, Write write)
{
    if (const std::optional<ValidationError> invalid = JobValidator::validate(job)) {
        return Error{invalid, invalid->message()};
    }
    return save(JobValidator::normalized(job), write);
}

std::optional<JobStore::Error> JobStore::updateJob(const CronJob& job)
{
    return validateAndSave(job, Write::Update);
}

std::optional<JobStore::Error> JobStore::addJob(const QString& name, const QString& schedule, const QString& command,
                                                CronJob::JobType jobType, const std::optional<QString>& prompt,
                                                const std::optional<QString>& workingDirectory,
                                                CronJob::ExecutionPermission executionPermission)
{
    const CronJob job = CronJob::create(CronJob::newId(), name, schedule, command, true, jobType, prompt,
                                        workingDirectory, executionPermission, m_clock.now());
    return validateAndSave(job, Write::Insert);
}

// Hands the whole passed job to the update, not just the flag, so the argument should be a current
// copy.
std::optional<JobStore::Error> JobStore::toggleJob(const CronJob& job)
{
    CronJob toggled = job;
    toggled.isActive = !job.isActive;
    if (!toggled.isActive) {
        // Pausing must always work, even for a job whose folder has gone since it was saved.
        return save(toggled, Write::Update);
    }
    return updateJob(toggled);
}

std::optional<QString> JobStore::validateWorkingDirectory(const std::optional<QString>& path)
{
    return JobValidator::validateWorkingDirectory(path);
}

JobRunner::Ticket JobStore::runJob(const CronJob& job, ExecutionLog::ExecutionTrigger trigger, QObject* context,
                                   JobRunner::Completion done)
{
    return m_runner.run(job, trigger, context, std::move(done));
}

// The manual trigger also keeps the run out of the failure watch, whose query reads scheduled runs
// only, so a failure is not notified twice.
JobRunner::Ticket JobStore::runJobManually(const CronJob& job, QObject* context, JobRunner::Completion done)
{
    return runJob(job, ExecutionLog::ExecutionTrigger::Manual, context, std::move(done));
}

} // namespace velmora

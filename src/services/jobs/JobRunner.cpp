#include "services/jobs/JobRunner.h"

#include "core/model/AIRuntimeKind.h"
#include "platform/Clock.h"
#include "services/jobs/JobProcess.h"
#include "services/jobs/JobStoreLog.h"
#include "services/jobs/NotificationService.h"
#include "services/shell/PreciseTimer.h"
#include "storage/DatabaseService.h"
#include "storage/sql/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>

namespace velmora {

struct JobRunner::Waiter
{
    Request request;
    std::unique_ptr<OneShotTimer> timer;
};

struct JobRunner::ActiveRun
{
    Request request;
    RunContext context;
    QPointer<JobProcess> process;
    // Gives the run's place back; called exactly once, whichever way the run ends.
    std::function<void()> releasePlace;

    ~ActiveRun()
    {
        if (releasePlace) {
            releasePlace();
        }
    }
};

void JobRunner::Ticket::cancel() const
{
    if (m_cancelled) {
        *m_cancelled = true;
    }
}

JobRunner::JobRunner(DatabaseService& database, Clock& clock, NotificationService& notifications,
                     std::function<bool()> notificationsEnabled, RunLimits limits, QObject* parent,
                     TimerFactory makeTimer)
    : QObject(parent)
    , m_database(database)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_notificationsEnabled(std::move(notificationsEnabled))
    , m_limits(limits)
    , m_makeTimer(makeTimer ? std::move(makeTimer) : TimerFactory([] { return std::make_unique<PreciseTimer>(); }))
    , m_saveRetryTimer(m_makeTimer())
    , m_saveRetryDelay(limits.saveRetryFirst)
    , m_jobEnvironment(JobProcess::jobEnvironment())
    , m_homePath(QDir::homePath())
{
}

JobRunner::~JobRunner()
{
    // Runs still going at quit keep their processes and leave no record; nothing is counted down any more.
    for (const auto& run : std::as_const(m_active)) {
        run->releasePlace = nullptr;
    }
}

int JobRunner::runningTotal() const
{
    return std::accumulate(m_runningJobCounts.cbegin(), m_runningJobCounts.cend(), 0);
}

std::optional<ExecutionError> JobRunner::refusal(const CronJob& job) const
{
    if (job.jobType == CronJob::JobType::Command
        && job.executionPermission != CronJob::ExecutionPermission::Unrestricted) {
        return ExecutionError::permissionRequired();
    }
    if (isRunning(job.id)) {
        return ExecutionError::alreadyRunning();
    }
    return std::nullopt;
}

JobRunner::Ticket JobRunner::run(const CronJob& job, ExecutionLog::ExecutionTrigger trigger, QObject* context,
                                 Completion done)
{
    Ticket ticket;
    ticket.m_cancelled = std::make_shared<bool>(false);
    Request request{job, trigger, context, context != nullptr, std::move(done), ticket.m_cancelled};

    // Every check and the count increase happen in this one call, so two requests can never both pass.
    if (const std::optional<ExecutionError> error = refusal(job)) {
        deliver(request, Result{.log = std::nullopt, .error = *error});
        return ticket;
    }
    if (runningTotal() < m_limits.maxConcurrentRuns) {
        admit(std::move(request));
        return ticket;
    }
    // No queue: each waiting request looks again on its own, and whichever looks first takes a free place.
    auto waiter = std::make_unique<Waiter>();
    waiter->request = std::move(request);
    waiter->timer = m_makeTimer();
    Waiter* raw = waiter.get();
    m_waiters.push_back(std::move(waiter));
    raw->timer->arm(m_limits.admissionRetry, [this, raw] { recheck(raw); });
    return ticket;
}

void JobRunner::recheck(Waiter* waiter)
{
    const Request& request = waiter->request;
    const bool gaveUp = *request.cancelled || (request.hasContext && !request.context);
    if (!gaveUp && runningTotal() >= m_limits.maxConcurrentRuns) {
        waiter->timer->arm(m_limits.admissionRetry, [this, waiter] { recheck(waiter); });
        return;
    }
    Request taken = std::move(waiter->request);
    // This runs inside the timer's own callback: the timer goes on a later pass.
    std::shared_ptr<OneShotTimer> timer = std::move(waiter->timer);
    QMetaObject::invokeMethod(this, [timer] {}, Qt::QueuedConnection);
    m_waiters.remove_if([waiter](const std::unique_ptr<Waiter>& w) { return w.get() == waiter; });

    if (gaveUp) {
        deliver(taken, Result{.log = std::nullopt, .error = ExecutionError::cancelled()});
    } else if (isRunning(taken.job.id)) {
        deliver(taken, Result{.log = std::nullopt, .error = ExecutionError::alreadyRunning()});
    } else {
        admit(std::move(taken));
    }
}

void JobRunner::admit(Request request)
{
    auto run = std::make_shared<ActiveRun>();
    run->request = std::move(request);
    const CronJob& job = run->request.job;
    run->context.runId = ExecutionLog::newId();
    run->context.jobId = job.id;
    run->context.jobName = job.name;
    run->context.jobType = job.jobType;
    run->context.trigger = run->request.trigger;
    run->context.runtime = classify(job);
    run->context.startedAt = m_clock.now();
    run->context.notificationsEnabled = m_notificationsEnabled ? m_notificationsEnabled() : true;

    incrementRunning(job.id);
    run->releasePlace = [this, jobId = job.id] { decrementRunning(jobId); };
    const QString runId = run->context.runId;
    m_active.insert(runId, run);

    const bool hasFolder = job.workingDirectory && !job.workingDirectory->isEmpty();
    const QString folder = hasFolder ? *job.workingDirectory : m_homePath;
    if (hasFolder && !QFileInfo(folder).isDir()) {
        // Running in some other folder than the one the user chose could do harm: record a failure instead.
        qCWarning(jobStoreLog).noquote()
            << QStringLiteral("Job %1 not started: working folder %2 no longer exists").arg(job.name, folder);
        QMetaObject::invokeMethod(
            this, [this, runId, result = RunRecordBuilder::missingFolderResult(folder)] {
                onProcessFinished(runId, result);
            },
            Qt::QueuedConnection);
        return;
    }

    auto* process = new JobProcess(job.effectiveCommand(), folder, m_jobEnvironment, m_limits, this);
    run->process = process;
    connect(process, &JobProcess::finished, this,
            [this, runId](const JobProcessResult& result) { onProcessFinished(runId, result); });
    connect(process, &JobProcess::failedToStart, this,
            [this, runId](const QString& message) { onLaunchFailed(runId, message); });
    process->start();
}

void JobRunner::onProcessFinished(const QString& runId, const JobProcessResult& result)
{
    const std::shared_ptr<ActiveRun> run = m_active.value(runId);
    if (!run) {
        return;
    }
    const RunContext context = run->context;
    const QDateTime finishedAt = m_clock.now();
    const qsizetype maxGraphemes = m_limits.maxStoredGraphemes;
    // Behind a record still waiting to be saved, this one waits too, so records land in the order runs end.
    DatabaseService* database = m_unsaved.empty() ? &m_database : nullptr;

    m_writer.post(
        this,
        [context, result, finishedAt, maxGraphemes, database] {
            BuiltRecord built{RunRecordBuilder::build(context, result, finishedAt, maxGraphemes),
                              SaveOutcome::NotTried};
            if (database) {
                built.outcome = trySave(*database, built.log, context.jobName);
            }
            return built;
        },
        [this, runId](const Outcome<BuiltRecord>& built) {
            if (built.ok()) {
                onRecordBuilt(runId, *built.value);
                return;
            }
            // Only running out of memory while building the record gets here; the place is given back all the same.
            qCCritical(jobStoreLog).noquote() << QStringLiteral("Could not record run %1: %2").arg(runId, built.error);
            finish(runId, Result{.log = std::nullopt, .error = ExecutionError::launchFailed(built.error)});
        });
}

JobRunner::SaveOutcome JobRunner::trySave(DatabaseService& database, const ExecutionLog& log, const QString& jobName)
{
    try {
        database.saveLog(log);
        return SaveOutcome::Saved;
    } catch (const DatabaseError& error) {
        if (error.isTransient()) {
            qCWarning(jobStoreLog).noquote()
                << QStringLiteral("Execution log for %1 not saved yet, will retry: %2").arg(jobName, error.message());
            return SaveOutcome::Retry;
        }
        // A job deleted while it ran ends here: its run no longer has a job to belong to.
        qCCritical(jobStoreLog).noquote()
            << QStringLiteral("Failed to persist execution log for %1: %2").arg(jobName, error.message());
    } catch (const std::exception& error) {
        qCCritical(jobStoreLog).noquote()
            << QStringLiteral("Failed to persist execution log for %1: %2").arg(jobName, QString::fromUtf8(error.what()));
    }
    return SaveOutcome::Dropped;
}

void JobRunner::onRecordBuilt(const QString& runId, const BuiltRecord& built)
{
    const std::shared_ptr<ActiveRun> run = m_active.value(runId);
    if (!run) {
        return;
    }
    const ExecutionLog& log = built.log;
    if (built.outcome == SaveOutcome::Retry) {
        m_unsaved.push_back({log, run->context.jobName});
        scheduleSaveRetry();
    } else if (built.outcome == SaveOutcome::NotTried) {
        m_unsaved.push_back({log, run->context.jobName});
        // The records ahead of it may all have been saved meanwhile.
        if (!m_saveRetryArmed) {
            saveFirstUnsaved();
        }
    }
    // Scheduled failures are reported by the store's watch on the database; a manual one is reported here.
    const int exitCode = static_cast<int>(log.exitCode.value_or(0));
    if (exitCode != 0 && run->context.trigger == ExecutionLog::ExecutionTrigger::Manual
        && run->context.notificationsEnabled) {
        m_notifications.sendFailureNotification(run->context.jobName, exitCode);
    }
    emit runRecorded(log);
    finish(runId, Result{.log = log, .error = std::nullopt});
}

void JobRunner::scheduleSaveRetry()
{
    if (m_unsaved.empty() || m_savingUnsaved || m_saveRetryArmed) {
        return;
    }
    m_saveRetryArmed = true;
    m_saveRetryTimer->arm(m_saveRetryDelay, [self = QPointer<JobRunner>(this)] {
        if (self) {
            self->m_saveRetryArmed = false;
            self->saveFirstUnsaved();
        }
    });
}

void JobRunner::saveFirstUnsaved()
{
    if (m_unsaved.empty() || m_savingUnsaved) {
        return;
    }
    m_savingUnsaved = true;
    const UnsavedRecord record = m_unsaved.front();
    DatabaseService* database = &m_database;
    m_writer.post(
        this, [database, record] { return trySave(*database, record.log, record.jobName); },
        [this](const Outcome<SaveOutcome>& outcome) {
            m_savingUnsaved = false;
            // trySave catches everything; a missing value could only be memory running out: try again later.
            if (!outcome.ok() || *outcome.value == SaveOutcome::Retry) {
                m_saveRetryDelay = std::min(m_saveRetryDelay * 2, m_limits.saveRetryLongest);
                scheduleSaveRetry();
                return;
            }
            m_unsaved.pop_front();
            m_saveRetryDelay = m_limits.saveRetryFirst;
            // The database takes writes again: the next record goes at once.
            saveFirstUnsaved();
        });
}

void JobRunner::saveHeldRecords()
{
    // One busy time-out in all, an attempt already waiting on the writer included: the session waits for
    // no more than that.
    m_database.writer().endWaitsBy(std::chrono::steady_clock::now()
                                   + std::chrono::milliseconds(m_database.writer().busyTimeoutMs()));
    // The event loop no longer runs: the writer's answers are handed over here, so the runs that ended
    // before the quit are all in line, and nothing is saved twice.
    do {
        std::promise<void> idle;
        std::future<void> drained = idle.get_future();
        m_writer.post(
            this,
            [&idle] {
                idle.set_value();
                return true;
            },
            [](const Outcome<bool>&) {});
        drained.wait();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    } while (m_savingUnsaved);

    m_saveRetryTimer->cancel();
    m_saveRetryArmed = false;
    // The writer is idle and nothing posts to it any more, so the records are saved from here, in order.
    while (!m_unsaved.empty()) {
        const UnsavedRecord& record = m_unsaved.front();
        if (trySave(m_database, record.log, record.jobName) == SaveOutcome::Retry) {
            qCCritical(jobStoreLog).noquote()
                << QStringLiteral("%1 finished run(s) not saved before quitting: the database is still locked")
                       .arg(m_unsaved.size());
            return;
        }
        m_unsaved.pop_front();
    }
}

void JobRunner::onLaunchFailed(const QString& runId, const QString& message)
{
    if (const std::shared_ptr<ActiveRun> run = m_active.value(runId)) {
        qCWarning(jobStoreLog).noquote()
            << QStringLiteral("Could not start job %1: %2").arg(run->context.jobName, message);
    }
    // Recorded like a job whose folder is gone: a failed run the user sees and is told about.
    onProcessFinished(runId, RunRecordBuilder::launchFailedResult(message));
}

void JobRunner::finish(const QString& runId, const Result& result)
{
    const std::shared_ptr<ActiveRun> run = m_active.take(runId);
    if (!run) {
        return;
    }
    if (run->process) {
        run->process->deleteLater();
    }
    run->releasePlace();
    run->releasePlace = nullptr;
    // Already a later pass than run(): the caller is answered without another trip through the loop.
    deliverNow(run->request, result);
}

void JobRunner::deliver(const Request& request, const Result& result)
{
    if (!request.done) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [request, result] {
            if (!request.hasContext || request.context) {
                request.done(result);
            }
        },
        Qt::QueuedConnection);
}

void JobRunner::deliverNow(const Request& request, const Result& result)
{
    if (request.done && (!request.hasContext || request.context)) {
        request.done(result);
    }
}

void JobRunner::incrementRunning(const QString& jobId)
{
    ++m_runningJobCounts[jobId];
    emit runningJobCountsChanged();
}

void JobRunner::decrementRunning(const QString& jobId)
{
    const int count = m_runningJobCounts.value(jobId) - 1;
    if (count <= 0) {
        m_runningJobCounts.remove(jobId);
    } else {
        m_runningJobCounts.insert(jobId, count);
    }
    emit runningJobCountsChanged();
}

} // namespace velmora

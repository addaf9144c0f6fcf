#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "services/jobs/ExecutionError.h"
#include "services/jobs/RunLimits.h"
#include "services/jobs/RunRecordBuilder.h"
#include "services/shell/SerialWorker.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>


namespace velmora {

class Clock;
class DatabaseService;
class JobProcess;
class OneShotTimer;
class NotificationService;

/**
 * Runs jobs: admits each request (a shell command needs unrestricted permission, one run per job, at most
 * two runs at once with the others re-checking for a free place), starts its process, and turns the
 * ended process into a run record that is saved and returned. A process the system refuses to start is
 * recorded as a failed run. A failed manual run is notified at once. Owns the count of runs in progress
 * per job. Lives on the main thread; decoding and saving happen on one writer thread of its own.
 *
 * A record the database refuses for now (locked by another process, full) is kept and saved again after a
 * growing wait until it is saved or the application quits; later records queue behind it, so every job's
 * records are saved in the order its runs ended.
 */
class JobRunner : public QObject
{
    Q_OBJECT

public:
    /** Exactly one of the two is set. */
    struct Result
    {
        std::optional<ExecutionLog> log;
        std::optional<ExecutionError> error;
    };
    using Completion = std::function<void(const Result&)>;

    /** Lets the caller give up while its request still waits for a free place. */
    class Ticket
    {
    public:
        Ticket() = default;
        /** Ends a wait with the cancellation error; once the run is admitted it changes nothing. */
        void cancel() const;

    private:
        friend class JobRunner;
        std::shared_ptr<bool> m_cancelled;
    };

    /** Makes the timer a waiting request looks again with; null makes precise Qt timers. */
    using TimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

    JobRunner(DatabaseService& database, Clock& clock, NotificationService& notifications,
              std::function<bool()> notificationsEnabled, RunLimits limits = {}, QObject* parent = nullptr,
              TimerFactory makeTimer = {});
    ~JobRunner() override;

    /**
     * Asks for one run. `done` is called once on the main thread, on a later pass, with the record or the
     * reason there is none; never when `context` was given and is gone by then. The job's active flag is
     * not looked at: a paused job runs when asked.
     */
    Ticket run(const CronJob& job, ExecutionLog::ExecutionTrigger trigger, QObject* context = nullptr,
               Completion done = {});

    bool isRunning(const QString& jobId) const { return m_runningJobCounts.value(jobId) >= 1; }
    /** Runs in progress per job id; a job without runs has no key. */
    const QHash<QString, int>& runningJobCounts() const { return m_runningJobCounts; }
    int runningTotal() const;

    const RunLimits& limits() const { return m_limits; }

    /**
     * The last attempt for the records the database refused so far, for when the application quits: waits
     * for the writer to finish, then saves every held record in order, all of it within one busy time-out of
     * the database from the call (no later write waits for a lock either). Blocks the caller; a record still
     * refused then is lost and logged.
     */
    void saveHeldRecords();

signals:
    void runningJobCountsChanged();
    /** A run ended and its record was built (whether or not saving it worked). */
    void runRecorded(const velmora::ExecutionLog& log);

private:
    struct Request
    {
        CronJob job;
        ExecutionLog::ExecutionTrigger trigger;
        QPointer<QObject> context;
        bool hasContext = false;
        Completion done;
        std::shared_ptr<bool> cancelled;
    };
    struct Waiter;
    struct ActiveRun;
    enum class SaveOutcome { Saved, Retry, Dropped, NotTried };
    struct BuiltRecord
    {
        ExecutionLog log;
        SaveOutcome outcome = SaveOutcome::NotTried;
    };
    struct UnsavedRecord
    {
        ExecutionLog log;
        QString jobName;
    };

    std::optional<ExecutionError> refusal(const CronJob& job) const;
    void recheck(Waiter* waiter);
    void admit(Request request);
    void onProcessFinished(const QString& runId, const JobProcessResult& result);
    void onLaunchFailed(const QString& runId, const QString& message);
    void onRecordBuilt(const QString& runId, const BuiltRecord& built);
    static SaveOutcome trySave(DatabaseService& database, const ExecutionLog& log, const QString& jobName);
    void scheduleSaveRetry();
    void saveFirstUnsaved();
    void finish(const QString& runId, const Result& result);
    /** Hands the result over on a later pass; for answers given inside run(). */
    void deliver(const Request& request, const Result& result);
    static void deliverNow(const Request& request, const Result& result);
    void incrementRunning(const QString& jobId);
    void decrementRunning(const QString& jobId);

    DatabaseService& m_database;
    Clock& m_clock;
    NotificationService& m_notifications;
    std::function<bool()> m_notificationsEnabled;
    RunLimits m_limits;
    TimerFactory m_makeTimer;
    QHash<QString, int> m_runningJobCounts;
    std::list<std::unique_ptr<Waiter>> m_waiters;
    QHash<QString, std::shared_ptr<ActiveRun>> m_active;
    std::deque<UnsavedRecord> m_unsaved;
    std::unique_ptr<OneShotTimer> m_saveRetryTimer;
    std::chrono::milliseconds m_saveRetryDelay;
    bool m_saveRetryArmed = false;
    bool m_savingUnsaved = false;
    // The runs' environment, made once: nothing in it changes while the application runs.
    QProcessEnvironment m_jobEnvironment;
    QString m_homePath;
    // Last member: destroyed (and joined) first, while everything its tasks hand results to still exists.
    SerialWorker m_writer;
};

} // namespace velmora

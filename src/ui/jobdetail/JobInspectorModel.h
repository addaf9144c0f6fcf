#pragma once

#include "core/model/CronJob.h"
#include "core/model/ExecutionLog.h"
#include "ui/jobdetail/RunReader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace velmora {

class JobStore;

/**
 * The job inspector's state and actions: the job and clock the presenter hands over, the job's ten newest
 * runs (read off the main thread; of overlapping loads only the last started publishes, and none once
 * the inspector went off screen), the run whose log is open, and run now, pause or resume, edit and
 * delete through the job store and the presenter.
 */
class JobInspectorModel : public QObject
{
    Q_OBJECT

public:
    /** What the presenter does for the inspector. */
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> edit;
        std::function<void(const CronJob&)> remove;
    };

    static constexpr int refreshIntervalMs = 30'000;

    /** `zone` is the user's zone, in which days and times are judged and shown. */
    JobInspectorModel(CronJob job, QDateTime now, QTimeZone zone, JobStore& store, RunReader reader, Actions actions,
                      QObject* parent = nullptr);

    const CronJob& job() const { return m_job; }
    const QDateTime& now() const { return m_now; }
    const QTimeZone& zone() const { return m_zone; }
    JobStore& store() const { return m_store; }
    const RunReader& reader() const { return m_reader; }
    /** Newest first, at most ten, without output. */
    const QList<ExecutionLog>& logs() const { return m_logs; }
    bool isRunning() const;
    const std::optional<ExecutionLog>& selectedLog() const { return m_selectedLog; }

    /** The presenter's newer value of the same job; the history is not read again for it. */
    void setJob(const CronJob& job);
    void setNow(const QDateTime& now);

    /** Starts a history read; an earlier one still out will publish nothing. */
    void loadLogs();
    /** On screen: read the history. Off screen: the read in flight publishes nothing. */
    void appear();
    void disappear();

    /** Runs the job now and reads the history again once the run has ended; refusals are dropped. */
    void runNow();
    /** Pauses or resumes; a refused save changes nothing on screen. */
    void toggleSchedule();
    void close();
    void edit();
    /** After the user confirmed: hands the job as last given to the presenter. */
    void confirmDelete();

    void selectLog(const ExecutionLog& log);
    void clearSelectedLog();

public slots:
    /** The 30-second tick while on screen. */
    void onRefreshTick();

signals:
    void jobChanged();
    void nowChanged();
    void logsChanged();
    void runningChanged();
    void selectedLogChanged();

private:
    CronJob m_job;
    QDateTime m_now;
    QTimeZone m_zone;
    JobStore& m_store;
    RunReader m_reader;
    Actions m_actions;
    QList<ExecutionLog> m_logs;
    std::optional<ExecutionLog> m_selectedLog;
    bool m_wasRunning = false;
    quint64 m_nextLoad = 0;
    // Only the load holding this ticket may publish; zero when none may.
    quint64 m_publishingLoad = 0;
};

} // namespace velmora

#include "ui/jobdetail/JobInspectorModel.h"

#include "core/present/jobdetail/JobInspectorFigures.h"
#include "services/jobs/JobStore.h"

namespace velmora {

JobInspectorModel::JobInspectorModel(CronJob job, QDateTime now, QTimeZone zone, JobStore& store, RunReader reader,
                                     Actions actions, QObject* parent)
    : QObject(parent)
    , m_job(std::move(job))
    , m_now(std::move(now))
    , m_zone(std::move(zone))
    , m_store(store)
    , m_reader(std::move(reader))
    , m_actions(std::move(actions))
{
    m_wasRunning = isRunning();
    // Whoever started the run (this sheet, the scheduler, the menu), the header follows at once.
    connect(&m_store, &JobStore::runningJobCountsChanged, this, [this] {
        const bool running = isRunning();
        if (running != m_wasRunning) {
            m_wasRunning = running;
            emit runningChanged();
        }
    });
}

bool JobInspectorModel::isRunning() const
{
    return m_store.isRunning(m_job.id);
}

void JobInspectorModel::setJob(const CronJob& job)
{
    if (job == m_job) {
        return;
    }
    m_job = job;
    emit jobChanged();
}

void JobInspectorModel::setNow(const QDateTime& now)
{
    if (now == m_now) {
        return;
    }
    m_now = now;
    emit nowChanged();
}

void JobInspectorModel::loadLogs()
{
    const quint64 ticket = ++m_nextLoad;
    m_publishingLoad = ticket;
    m_reader.runsOfJob(m_job.id, JobInspectorFigures::loadedRuns, this,
                       [this, ticket](const Outcome<QList<ExecutionLog>>& outcome) {
                           if (ticket != m_publishingLoad) {
                               return;
                           }
                           m_publishingLoad = 0;
                           // A failed read shows no runs; the next tick tries again.
                           m_logs = outcome.value.value_or(QList<ExecutionLog>{});
                           emit logsChanged();
                       });
}

void JobInspectorModel::appear()
{
    loadLogs();
}

void JobInspectorModel::disappear()
{
    m_publishingLoad = 0;
}

void JobInspectorModel::onRefreshTick()
{
    loadLogs();
}

void JobInspectorModel::runNow()
{
    // The run outlives the sheet; with the model as context its answer is dropped once the sheet is gone.
    m_store.runJobManually(m_job, this, [this](const JobRunner::Result&) { loadLogs(); });
}

void JobInspectorModel::toggleSchedule()
{
    (void)m_store.toggleJob(m_job);
    // The switch shows the stored state until the presenter hands over the saved job.
    emit jobChanged();
}

void JobInspectorModel::close()
{
    if (m_actions.close) {
        m_actions.close();
    }
}

void JobInspectorModel::edit()
{
    if (m_actions.edit) {
        m_actions.edit();
    }
}

void JobInspectorModel::confirmDelete()
{
    if (m_actions.remove) {
        m_actions.remove(m_job);
    }
}

void JobInspectorModel::selectLog(const ExecutionLog& log)
{
    m_selectedLog = log;
    emit selectedLogChanged();
}

void JobInspectorModel::clearSelectedLog()
{
    if (!m_selectedLog) {
        return;
    }
    m_selectedLog.reset();
    emit selectedLogChanged();
}

} // namespace velmora

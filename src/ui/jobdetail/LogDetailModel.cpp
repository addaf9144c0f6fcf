#include "ui/jobdetail/LogDetailModel.h"

#include "core/present/jobdetail/RunLogFigures.h"
#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"

namespace velmora {

LogDetailModel::LogDetailModel(ExecutionLog log, QString jobName, Clock& clock, RunReader reader, QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_jobName(std::move(jobName))
    , m_clock(clock)
    , m_reader(std::move(reader))
    , m_selectedTab(RunLogFigures::initialStream(m_log))
{
}

QString LogDetailModel::currentOutput() const
{
    return RunLogFigures::output(display(), m_selectedTab);
}

QString LogDetailModel::formattedDate() const
{
    return VelmoraFormat::isoSecond(display().startedAt, m_clock.timeZone());
}

void LogDetailModel::setSelectedTab(LogStream stream)
{
    if (m_selectedTab == stream) {
        return;
    }
    m_selectedTab = stream;
    emit changed();
}

void LogDetailModel::setLive(bool live)
{
    if (m_live == live) {
        return;
    }
    m_live = live;
    emit changed();
}

void LogDetailModel::selectStderrIfFailed(const ExecutionLog& record)
{
    if (RunLogFigures::switchesToStderr(m_selectedTab, record)) {
        m_selectedTab = LogStream::Stderr;
    }
}

void LogDetailModel::loadOutputIfNeeded(bool force)
{
    if (!force) {
        if (m_loadedLog) {
            return;
        }
        if (m_log.stdout || m_log.stderr) {
            m_loadedLog = m_log;
            m_updatedAt = m_clock.now();
            selectStderrIfFailed(m_log);
            emit changed();
            return;
        }
    }
    const quint64 ticket = ++m_nextTicket;
    m_loadTicket = ticket;
    m_isLoadingOutput = true;
    m_outputError.reset();
    emit changed();
    m_reader.runLog(m_log.id, this, [this, ticket, force](const Outcome<std::optional<ExecutionLog>>& outcome) {
        if (m_loadTicket != ticket) {
            return;
        }
        // The handle stays: a finished load is still the latest one, and only a newer load replaces it.
        m_isLoadingOutput = false;
        if (!outcome.ok()) {
            m_outputError = RunLogFigures::loadFailedMessage(outcome.error);
        } else if (!*outcome.value) {
            m_outputError = RunLogFigures::goneMessage();
        } else {
            m_updatedAt = m_clock.now();
            m_loadedLog = **outcome.value;
            if (!force) {
                selectStderrIfFailed(*m_loadedLog);
            }
        }
        emit changed();
    });
}

void LogDetailModel::onRefreshTick()
{
    if (!m_live || !isUnfinished() || m_refreshTicket) {
        return;
    }
    const quint64 ticket = ++m_nextTicket;
    m_refreshTicket = ticket;
    emit changed();
    m_reader.runLog(display().id, this, [this, ticket](const Outcome<std::optional<ExecutionLog>>& outcome) {
        if (m_refreshTicket != ticket) {
            return;
        }
        m_refreshTicket.reset();
        if (!outcome.ok()) {
            m_outputError = RunLogFigures::refreshFailedMessage(outcome.error);
        } else if (!*outcome.value) {
            m_outputError = RunLogFigures::goneMessage();
        } else {
            m_loadedLog = **outcome.value;
            m_updatedAt = m_clock.now();
            m_outputError.reset();
        }
        emit changed();
    });
}

void LogDetailModel::cancelReads()
{
    m_loadTicket.reset();
    m_refreshTicket.reset();
}

} // namespace velmora

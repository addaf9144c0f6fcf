/*
 * Holds the state behind the log sheet and decides which record it shows and when to read again. A
 * first load may fetch the outputs' last lines and then the whole record, while a refresh fetches
 * the whole record directly. Each read takes a number from one shared counter and stores it in the
 * slot of its kind; its callback compares the two before touching any state. Changes are announced
 * through changed(), after the fields are set.
 */
#include "ui/jobdetail/LogDetailModel.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/present/jobdetail/RunLogFigures.h"
#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"

namespace velmora {

// The parameter has been moved from by the time the tab is chosen, so the choice reads m_log. This
// relies on m_log being declared before m_selectedTab.
LogDetailModel::LogDetailModel(ExecutionLog log, QString jobName, Clock& clock, RunReader reader, QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_jobName(std::move(jobName))
    , m_clock(clock)
    , m_reader(std::move(reader))
    , m_selectedTab(RunLogFigures::initialStream(m_log))
{
}

LogDetailModel::~LogDetailModel()
{
    WorkerRelease::drop(std::move(m_log));
    WorkerRelease::drop(std::move(m_loadedLog));
    WorkerRelease::drop(std::move(m_preview));
}

void LogDetailModel::takeLoaded(ExecutionLog record)
{
    // std::exchange puts the new record in place and hands the old one to the worker, so replacing
    // a huge output doesn't free it on this thread.
    WorkerRelease::drop(std::exchange(m_loadedLog, std::move(record)));
    WorkerRelease::drop(std::exchange(m_preview, std::nullopt));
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

// Emits nothing itself: each caller emits changed() afterwards, so the tab and the record show up
// together.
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
        // A record handed over with either output counts as loaded and needs no read. It is copied
        // because m_log.id still serves later reads.
        if (m_log.stdout || m_log.stderr) {
            m_loadedLog = m_log;
            m_updatedAt = m_clock.now();
            selectStderrIfFailed(m_log);
            emit changed();
            return;
        }
    }
    // Pressing refresh during load 1 makes this ticket 2; when load 1 answers, 2 differs from 1
    // and its result is dropped.
    const quint64 ticket = ++m_nextTicket;
    m_loadTicket = ticket;
    m_isLoadingOutput = true;
    m_outputError.reset();
    emit changed();
    if (!m_loadedLog && m_reader.runTail) {
        // The whole record is asked for once the last lines are in: they alone decide how soon the sheet shows
        // output, and both reads would share the same disk and cores.
        requestPreview(ticket, [this, ticket, force] { readWhole(ticket, force); });
        return;
    }
    readWhole(ticket, force);
}

void LogDetailModel::readWhole(quint64 ticket, bool force)
{
    m_reader.runLog(m_log.id, this, [this, ticket, force](const Outcome<std::optional<ExecutionLog>>& outcome) {
        if (m_loadTicket != ticket) {
            return;
        }
        // The handle stays: a finished load is still the latest one, and only a newer load replaces it.
        m_isLoadingOutput = false;
        // A failed read and a record that no longer exists both leave the output and its time as
        // they were and only set the message.
        if (!outcome.ok()) {
            m_outputError = RunLogFigures::loadFailedMessage(outcome.error);
        } else if (!*outcome.value) {
            m_outputError = RunLogFigures::goneMessage();
        } else {
            m_updatedAt = m_clock.now();
            takeLoaded(**outcome.value);
            // A forced reload keeps the tab the user is on.
            if (!force) {
                selectStderrIfFailed(*m_loadedLog);
            }
        }
        emit changed();
    });
}

void LogDetailModel::requestPreview(quint64 ticket, std::function<void()> then)
{
    auto arrived = [this, ticket, then = std::move(then)](const Outcome<std::optional<RunOutputTail>>& outcome) {
        if (m_loadTicket != ticket) {
            return;
        }
        // Called before the tail is examined, so the whole record is read even if the tail failed.
        // If that read answers at once, the check below already sees it and skips the preview.
        then();
        // Shown only until the whole record is in; outputs that came whole are left to that record, as are
        // failures.
        if (!m_isLoadingOutput || m_loadedLog || !outcome.ok() || !*outcome.value || !(*outcome.value)->shortened) {
            return;
        }
        // Only the outputs are replaced; start, trigger and exit code still come from the record
        // handed over.
        ExecutionLog preview = m_log;
        preview.stdout = (*outcome.value)->stdout;
        preview.stderr = (*outcome.value)->stderr;
        selectStderrIfFailed(preview);
        m_preview = std::move(preview);
        emit changed();
    };
    m_reader.runTail(m_log.id, previewBytes, this, std::move(arrived));
}

void LogDetailModel::onRefreshTick()
{
    // With a refresh lasting 5 seconds from second 2, the ticks at 4 and 6 are skipped and the one
    // at 8 reads again.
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
        // An error leaves live on, so the next tick tries again, and the message stays until a
        // refresh succeeds or a new load starts.
        if (!outcome.ok()) {
            m_outputError = RunLogFigures::refreshFailedMessage(outcome.error);
        } else if (!*outcome.value) {
            m_outputError = RunLogFigures::goneMessage();
        } else {
            takeLoaded(**outcome.value);
            m_updatedAt = m_clock.now();
            m_outputError.reset();
        }
        emit changed();
    });
}

void LogDetailModel::cancelReads()
{
    // The reads themselves run on; an empty slot equals no ticket, so their callbacks return
    // early.
    m_loadTicket.reset();
    m_refreshTicket.reset();
}

} // namespace velmora

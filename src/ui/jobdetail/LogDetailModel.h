#pragma once

#include "core/model/ExecutionLog.h"
#include "core/present/log/LogStream.h"
#include "ui/jobdetail/RunReader.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class Clock;

/**
 * The run log sheet's state: the run as handed over, the full record last read, the stream shown and
 * the two reads (a full load and, while the run goes on, a live refresh). A read that was cancelled, or
 * that a newer one of its kind replaced, publishes nothing when it returns. While the first full load of
 * an output too long to read at once is under way, the last lines of the outputs stand in for it.
 */
class LogDetailModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 2000;
    /** How much of each output's end is read first when it is longer: a few screens and then some. */
    static constexpr qint64 previewBytes = 256 * 1024;

    LogDetailModel(ExecutionLog log, QString jobName, Clock& clock, RunReader reader, QObject* parent = nullptr);
    /** Lets go of the outputs on a worker: they can take hundreds of megabytes. */
    ~LogDetailModel() override;

    const ExecutionLog& log() const { return m_log; }
    const QString& jobName() const { return m_jobName; }
    LogStream selectedTab() const { return m_selectedTab; }
    bool live() const { return m_live; }
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    const std::optional<ExecutionLog>& loadedLog() const { return m_loadedLog; }
    bool isLoadingOutput() const { return m_isLoadingOutput; }
    const std::optional<QString>& outputError() const { return m_outputError; }
    bool refreshInFlight() const { return m_refreshTicket.has_value(); }

    /** The loaded record, else the one handed over (with the outputs' last lines while they are read). */
    const ExecutionLog& display() const { return m_loadedLog ? *m_loadedLog : m_preview ? *m_preview : m_log; }
    /** Whether the outputs shown are only the last lines of longer ones, still being read whole. */
    bool showsPreview() const { return !m_loadedLog && m_preview.has_value(); }
    bool isUnfinished() const { return !display().exitCode.has_value(); }
    QString currentOutput() const;
    /** What the viewer shows as busy: a load or a refresh in flight. */
    bool viewerLoading() const { return m_isLoadingOutput || m_refreshTicket.has_value(); }
    QString formattedDate() const;

    void setSelectedTab(LogStream stream);
    void setLive(bool live);

    /** On appear (not forced) and from the refresh button (forced). */
    void loadOutputIfNeeded(bool force);
    /** Closing: both reads in flight finish unseen. */
    void cancelReads();

public slots:
    /** The 2-second tick: re-reads a running run's record unless a refresh is already out. */
    void onRefreshTick();

signals:
    void changed();

private:
    void selectStderrIfFailed(const ExecutionLog& record);
    /** Reads the outputs' last lines for the load `ticket`, then calls `then` if that load still stands. */
    void requestPreview(quint64 ticket, std::function<void()> then);
    void readWhole(quint64 ticket, bool force);
    void takeLoaded(ExecutionLog record);

    ExecutionLog m_log;
    QString m_jobName;
    Clock& m_clock;
    RunReader m_reader;
    LogStream m_selectedTab;
    bool m_live = true;
    std::optional<QDateTime> m_updatedAt;
    std::optional<ExecutionLog> m_loadedLog;
    std::optional<ExecutionLog> m_preview;
    bool m_isLoadingOutput = false;
    std::optional<QString> m_outputError;
    // A read publishes only while its ticket is still the current one of its kind.
    quint64 m_nextTicket = 0;
    std::optional<quint64> m_loadTicket;
    std::optional<quint64> m_refreshTicket;
};

} // namespace velmora

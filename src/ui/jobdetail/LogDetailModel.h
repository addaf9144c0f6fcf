#pragma once

#include "core/model/ExecutionLog.h"
#include "core/present/log/LogStream.h"
#include "ui/jobdetail/RunReader.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

class Clock;

/**
 * The run log sheet's state: the run as handed over, the full record last read, the stream shown and
 * the two reads (a full load and, while the run goes on, a live refresh). A read that was cancelled, or
 * that a newer one of its kind replaced, publishes nothing when it returns.
 */
class LogDetailModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 2000;

    LogDetailModel(ExecutionLog log, QString jobName, Clock& clock, RunReader reader, QObject* parent = nullptr);

    const ExecutionLog& log() const { return m_log; }
    const QString& jobName() const { return m_jobName; }
    LogStream selectedTab() const { return m_selectedTab; }
    bool live() const { return m_live; }
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    const std::optional<ExecutionLog>& loadedLog() const { return m_loadedLog; }
    bool isLoadingOutput() const { return m_isLoadingOutput; }
    const std::optional<QString>& outputError() const { return m_outputError; }
    bool refreshInFlight() const { return m_refreshTicket.has_value(); }

    /** The loaded record, else the one handed over. */
    const ExecutionLog& display() const { return m_loadedLog ? *m_loadedLog : m_log; }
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

    ExecutionLog m_log;
    QString m_jobName;
    Clock& m_clock;
    RunReader m_reader;
    LogStream m_selectedTab;
    bool m_live = true;
    std::optional<QDateTime> m_updatedAt;
    std::optional<ExecutionLog> m_loadedLog;
    bool m_isLoadingOutput = false;
    std::optional<QString> m_outputError;
    // A read publishes only while its ticket is still the current one of its kind.
    quint64 m_nextTicket = 0;
    std::optional<quint64> m_loadTicket;
    std::optional<quint64> m_refreshTicket;
};

} // namespace velmora

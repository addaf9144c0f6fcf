#pragma once

#include "core/launchd/LaunchAgentCandidate.h"
#include "core/launchd/ManagedService.h"
#include "core/launchd/ServiceStatus.h"
#include "services/launchd/ServiceManager.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class DatabaseChangeSignal;

/**
 * The main-thread store of the services, for the main window and the services view. It publishes the
 * registered services (by name, ignoring case), their live statuses by id, the hidden ids, the importable
 * agents, the warnings of the last automatic import, the two activity flags, the last failure and the
 * last success notice. Every manager call runs on a worker thread with its own copy of the manager; only
 * results are assigned here. Views read the getters, listen to the change signals, clear `error` and
 * `notice` through their setters, and copy `manager()` for read-only calls (logs() on a worker,
 * agentXML() directly).
 */
class ServiceStore : public QObject
{
    Q_OBJECT

public:
    /** What an action does with the store's manager; it may throw. */
    using Action = std::function<void(const ServiceManager&)>;

    static constexpr std::chrono::milliseconds noticeLifetime = std::chrono::seconds(5);

    /**
     * `changeSignal` is posted after every successful action (may be null in tests that do not watch it);
     * `noticeDuration` is how long a success notice stays.
     */
    ServiceStore(ServiceManager manager, DatabaseChangeSignal* changeSignal, QObject* parent = nullptr,
                 std::chrono::milliseconds noticeDuration = noticeLifetime);
    ~ServiceStore() override;

    const QList<ManagedService>& services() const { return m_services; }
    const QSet<QString>& hiddenIDs() const { return m_hiddenIDs; }
    const QHash<QString, ServiceStatus>& statuses() const { return m_statuses; }
    const QList<LaunchAgentCandidate>& candidates() const { return m_candidates; }
    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }
    const QStringList& importWarnings() const { return m_importWarnings; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& notice() const { return m_notice; }
    void setError(const std::optional<QString>& error);
    void setNotice(const std::optional<QString>& notice);
    /** A copy of the store's manager, for read-only calls. */
    ServiceManager manager() const { return m_manager; }

    /**
     * Auto-import, services, statuses (an unreadable one becomes `unknown` with the message as detail)
     * and hidden ids. Returns at once, finished, while a refresh or an action runs. A failure sets
     * `error` and keeps the old lists; a success never clears `error`.
     */
    QFuture<void> refresh();
    /** Reloads `candidates`; not excluded by `busy` or `refreshing`. */
    QFuture<void> discover();
    /**
     * Runs `action` on a worker unless another action runs (then false at once, nothing published).
     * Success: `notice`, the clearing timer restarted, the change signal posted, then a refresh, then
     * true. Failure: `error`, a refresh, false, nothing posted. The future finishes after the refresh.
     */
    QFuture<bool> perform(const QString& notice, Action action);

signals:
    void servicesChanged();
    void hiddenIDsChanged();
    void statusesChanged();
    void candidatesChanged();
    void busyChanged();
    void refreshingChanged();
    void importWarningsChanged();
    void errorChanged();
    void noticeChanged();

private:
    void setBusy(bool busy);
    void setRefreshing(bool refreshing);

    ServiceManager m_manager;
    DatabaseChangeSignal* m_changeSignal;
    QThreadPool m_pool;
    QTimer m_noticeTimer;
    QList<ManagedService> m_services;
    QSet<QString> m_hiddenIDs;
    QHash<QString, ServiceStatus> m_statuses;
    QList<LaunchAgentCandidate> m_candidates;
    bool m_busy = false;
    bool m_refreshing = false;
    QStringList m_importWarnings;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
};

} // namespace velmora

/*
 * Keeps the services state that observers read and moves the blocking manager calls onto a private
 * thread pool. Each operation copies the manager into a worker, and its completion callback stores
 * the outcome, emits the change signals and finishes the future the caller holds. Changes go
 * through perform, which runs one action at a time and follows it with a refresh, so the lists
 * catch up with what the action did. The busy and refreshing flags gate these paths, which makes
 * the order in which they are cleared matter.
 */
#include "services/launchd/ServiceStore.h"

#include "platform/DatabaseChangeSignal.h"
#include "services/shell/BackgroundTask.h"
#include "storage/DatabaseService.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentMap>

#include <memory>

namespace velmora {

namespace {

QString serviceStoreErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Gathered whole on the worker and applied in one callback, so a refresh that fails midway
// replaces none of the store's lists.
struct RefreshResult
{
    QList<ManagedService> services;
    QHash<QString, ServiceStatus> statuses;
    QStringList warnings;
    QSet<QString> hidden;
};

// Lets a skipped refresh return a future that is already finished, so callers can wait on it like
// any other.
QFuture<void> finishedVoid()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

ServiceStore::ServiceStore(ServiceManager manager, DatabaseChangeSignal* changeSignal, QObject* parent,
                           std::chrono::milliseconds noticeDuration)
    : QObject(parent)
    , m_manager(std::move(manager))
    , m_changeSignal(changeSignal)
{
    // Each status blocks a worker on child processes: several at once keep a refresh of many services short.
    m_pool.setMaxThreadCount(8);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setTimerType(Qt::PreciseTimer);
    m_noticeTimer.setInterval(noticeDuration);
    // The timer is single-shot, and starting it again while it runs restarts the full interval, so
    // a newer notice isn't cleared by the older one's timeout.
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { setNotice(std::nullopt); });
}

ServiceStore::~ServiceStore()
{
    // Workers hold only their own copy of the manager; their answers go nowhere once the store is gone.
    m_pool.waitForDone();
}

// Like the setters below, it signals only on a real change; setting the same value again emits
// nothing.
void ServiceStore::setError(const std::optional<QString>& error)
{
    if (m_error != error) {
        m_error = error;
        emit errorChanged();
    }
}

void ServiceStore::setNotice(const std::optional<QString>& notice)
{
    if (m_notice != notice) {
        m_notice = notice;
        emit noticeChanged();
    }
}

void ServiceStore::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void ServiceStore::setRefreshing(bool refreshing)
{
    if (m_refreshing != refreshing) {
        m_refreshing = refreshing;
        emit refreshingChanged();
    }
}

QFuture<void> ServiceStore::refresh()
{
    // A refresh asked for during another refresh or an action is dropped, not queued; its future
    // says nothing about new data.
    if (m_refreshing || m_busy) {
        return finishedVoid();
    }
    setRefreshing(true);
    // QPromise can't be copied, so a shared pointer keeps it alive for the callback after this
    // function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QThreadPool* pool = &m_pool;
    BackgroundTask::run(
        this,
        [manager = m_manager, pool]() {
            RefreshResult result;
            // Runs before the fetch so that agents imported just now already appear in the list
            // read next.
            result.warnings = manager.autoImportAgents();
            result.services = manager.database().fetchServices();
            // The statuses take no lock and share nothing, so they are asked for side by side.
            const QList<std::pair<QString, ServiceStatus>> statuses =
                QtConcurrent::blockingMapped(pool, result.services, [&manager](const ManagedService& service) {
                    // Caught per service: an exception leaving this function would fail the whole
                    // refresh. Here one failing service becomes Unknown with the message as its
                    // detail, and the others keep their real status.
                    try {
                        return std::pair(service.id, manager.status(service));
                    } catch (const std::exception& error) {
                        ServiceStatus unknown;
                        unknown.state = ServiceStatus::State::Unknown;
                        unknown.detail = serviceStoreErrorText(error);
                        return std::pair(service.id, unknown);
                    }
                });
            for (const auto& [id, status] : statuses) {
                result.statuses.insert(id, status);
            }
            // Unlike the status queries this takes the services lock, so it fails if another
            // operation holds it, and the refresh then ends in the error branch.
            result.hidden = manager.hiddenServiceIDs();
            return result;
        },
        [this, promise](Outcome<RefreshResult> outcome) {
            if (outcome.value) {
                m_services = outcome.value->services;
                emit servicesChanged();
                m_statuses = outcome.value->statuses;
                emit statusesChanged();
                m_importWarnings = outcome.value->warnings;
                emit importWarningsChanged();
                m_hiddenIDs = outcome.value->hidden;
                emit hiddenIDsChanged();
            } else {
                setError(outcome.error);
            }
            // Cleared before the promise finishes, so whoever waits on the future can start
            // another refresh at once.
            setRefreshing(false);
            promise->finish();
        },
        pool);
    return promise->future();
}

// Checks neither flag, so it may run beside a refresh or an action; a failure keeps the previous
// candidates.
QFuture<void> ServiceStore::discover()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    BackgroundTask::run(
        this, [manager = m_manager] { return manager.discover(); },
        [this, promise](Outcome<QList<LaunchAgentCandidate>> outcome) {
            if (outcome.value) {
                m_candidates = *outcome.value;
                emit candidatesChanged();
            } else {
                setError(outcome.error);
            }
            promise->finish();
        },
        &m_pool);
    return promise->future();
}

// The future yields true only if the action ran without throwing. A call made while another action
// is busy yields false at once, without running the action or setting an error.
QFuture<bool> ServiceStore::perform(const QString& notice, Action action)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (m_busy) {
        promise->addResult(false);
        promise->finish();
        return promise->future();
    }
    setBusy(true);
    BackgroundTask::run(
        this,
        [manager = m_manager, action = std::move(action)] {
            action(manager);
            return true;
        },
        [this, promise, notice](Outcome<bool> outcome) {
            const bool succeeded = outcome.value.has_value();
            if (succeeded) {
                setNotice(notice);
                // Started even when the text equals the current notice and setNotice emits
                // nothing, so a repeated action still extends its display.
                m_noticeTimer.start();
                if (m_changeSignal != nullptr) {
                    m_changeSignal->post();
                }
            } else {
                setError(outcome.error);
            }
            // Must come before the refresh() call below, which returns without doing anything
            // while the store is busy.
            setBusy(false);
            // The caller's result is held back until the refresh future finishes, after failed
            // actions too, since an action may have changed something before it threw. If a
            // refresh was already running, that future is finished from the start and the result
            // follows without waiting for new lists.
            auto* watcher = new QFutureWatcher<void>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [watcher, promise, succeeded] {
                watcher->deleteLater();
                promise->addResult(succeeded);
                promise->finish();
            });
            // Set after the connect, so that the finished signal can't be missed even for a future
            // that is already complete.
            watcher->setFuture(refresh());
        },
        &m_pool);
    return promise->future();
}

} // namespace velmora

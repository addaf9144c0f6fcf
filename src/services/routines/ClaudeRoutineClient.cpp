#include "services/routines/ClaudeRoutineClient.h"

#include "BuildInfo.h"
#include "services/routines/ClaudeRoutineEventFetcher.h"
#include "services/routines/QtHttpTransport.h"

#include <QMutex>
#include <QPromise>

#include <deque>

namespace velmora {

using EventsResult = ClaudeRoutineResult<QList<ClaudeRoutineEvent>>;

/**
 * Lives on the client's thread. Requests wait in a queue and run strictly one after another: the transport
 * spins a local event loop while it waits, and a request arriving meanwhile must not start inside it.
 */
class ClaudeRoutineWorker : public QObject
{
public:
    struct Job
    {
        ClaudeSessionID session;
        std::shared_ptr<QPromise<EventsResult>> promise;
    };

    ClaudeRoutineWorker(QUrl baseUrl, std::unique_ptr<ClaudeCredentialProviding> credentials, const Clock& clock,
                        ClaudeRoutineClient::TransportFactory factory)
        : m_baseUrl(std::move(baseUrl))
        , m_credentials(std::move(credentials))
        , m_clock(clock)
        , m_factory(std::move(factory))
    {
    }

    void enqueue(Job job)
    {
        QMutexLocker lock(&m_mutex);
        m_queue.push_back(std::move(job));
    }

    /** Runs queued jobs until none is left; a nested call (from the transport's wait) returns at once. */
    void drain()
    {
        if (m_busy) {
            return;
        }
        m_busy = true;
        for (;;) {
            std::optional<Job> job;
            {
                QMutexLocker lock(&m_mutex);
                if (m_stopping || m_queue.empty()) {
                    break;
                }
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!m_transport) {
                m_transport = m_factory ? m_factory() : std::make_unique<QtHttpTransport>();
            }
            const ClaudeRoutineEventFetcher fetcher(*m_transport, *m_credentials, m_clock, m_baseUrl);
            EventsResult result = fetcher.fetch(job->session);
            // A request cut short by the shutdown has no meaningful result: its future ends cancelled.
            if (isStopping()) {
                job->promise->future().cancel();
            } else {
                job->promise->addResult(std::move(result));
            }
            job->promise->finish();
        }
        m_busy = false;
    }

    /** Marks the worker stopping and cancels the queued futures; thread-safe. */
    void requestStop()
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        for (Job& job : m_queue) {
            job.promise->future().cancel();
            job.promise->finish();
        }
        m_queue.clear();
    }

    /** Ends the request in progress, on this thread. */
    void abortTransport()
    {
        if (m_transport) {
            m_transport->abort();
        }
    }

private:
    bool isStopping()
    {
        QMutexLocker lock(&m_mutex);
        return m_stopping;
    }

    QUrl m_baseUrl;
    std::unique_ptr<ClaudeCredentialProviding> m_credentials;
    const Clock& m_clock;
    ClaudeRoutineClient::TransportFactory m_factory;
    std::unique_ptr<HttpTransport> m_transport;
    QMutex m_mutex;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    bool m_busy = false;
};

QUrl ClaudeRoutineClient::defaultBaseUrl()
{
    return QUrl(QString::fromUtf8(buildinfo::claudeRoutineApi));
}

ClaudeRoutineClient::ClaudeRoutineClient(QUrl baseUrl, std::unique_ptr<ClaudeCredentialProviding> credentials,
                                         const Clock& clock, TransportFactory transportFactory, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_worker(new ClaudeRoutineWorker(m_baseUrl, std::move(credentials), clock, std::move(transportFactory)))
{
    m_thread.setObjectName(QStringLiteral("ClaudeRoutineClient"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

ClaudeRoutineClient::~ClaudeRoutineClient()
{
    ClaudeRoutineWorker* worker = m_worker;
    worker->requestStop();
    QMetaObject::invokeMethod(worker, [worker] { worker->abortTransport(); }, Qt::QueuedConnection);
    // The worker, and the transport it made, are destroyed on their own thread as it ends.
    connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
}

QFuture<EventsResult> ClaudeRoutineClient::getRunEvents(const ClaudeSessionID& sessionID)
{
    auto promise = std::make_shared<QPromise<EventsResult>>();
    QFuture<EventsResult> future = promise->future();
    promise->start();
    m_worker->enqueue({sessionID, promise});
    ClaudeRoutineWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->drain(); }, Qt::QueuedConnection);
    return future;
}

} // namespace velmora

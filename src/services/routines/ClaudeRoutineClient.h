#pragma once

#include "platform/Clock.h"
#include "services/routines/ClaudeCredentialProviding.h"
#include "services/routines/ClaudeRoutineAPI.h"
#include "services/routines/HttpTransport.h"

#include <QObject>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmora {

class ClaudeRoutineWorker;

/**
 * The routine API client. Requests run one at a time on the client's own thread, where the login is read and
 * the transport lives; results come back as values through the returned futures. Destroying the client
 * aborts the request in progress, drops the queued ones (their futures are cancelled) and joins the thread.
 *
 * The main window builds one, with `defaultBaseUrl()` (or the override the composition root read from the
 * environment), a `SystemClaudeCredentialProvider` and the application clock, and hands it to the
 * `ClaudeRoutineStore`.
 */
class ClaudeRoutineClient final : public QObject, public ClaudeRoutineAPI
{
    Q_OBJECT

public:
    /** Makes the transport; called once, on the client's thread. */
    using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;

    static constexpr qint64 maxResponseBytes = 26'214'400;

    /** The compiled-in https root of the vendor's API. */
    static QUrl defaultBaseUrl();

    /** `clock` must outlive the client and be safe to read from another thread. An empty factory gives the
     *  Qt Network transport with a 30-second transfer time-out. */
    ClaudeRoutineClient(QUrl baseUrl, std::unique_ptr<ClaudeCredentialProviding> credentials, const Clock& clock,
                        TransportFactory transportFactory = {}, QObject* parent = nullptr);
    ~ClaudeRoutineClient() override;

    QUrl baseUrl() const { return m_baseUrl; }

    QFuture<ClaudeRoutineResult<QList<ClaudeRoutineEvent>>> getRunEvents(const ClaudeSessionID& sessionID) override;

private:
    QUrl m_baseUrl;
    QThread m_thread;
    ClaudeRoutineWorker* m_worker = nullptr;
};

} // namespace velmora

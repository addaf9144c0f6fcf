#pragma once

#include "core/routines/ClaudeRoutineEvent.h"
#include "core/routines/ClaudeSessionID.h"
#include "platform/Clock.h"
#include "services/routines/ClaudeCredentialProviding.h"
#include "services/routines/ClaudeRoutineFailure.h"
#include "services/routines/HttpTransport.h"

#include <QList>
#include <QUrl>

namespace velmora {

/**
 * Fetches every event of one session, page by page, synchronously on the calling thread. Each page reads the
 * login again, refuses an expired one, and sends
 *   GET <base>/v1/code/sessions/<session>/events?limit=200&sort_order=desc[&cursor=…]
 * with the session as one percent-encoded path segment. Paging stops at an absent or empty "next_cursor" or at
 * one already used; one failed page fails the whole request. A server that keeps handing out new cursors is
 * stopped by the bound of one load: more than `maxPagesPerLoad` pages, or answers longer than
 * `maxBytesPerLoad` together, fail the request. The events come back stably sorted by sequence number.
 */
class ClaudeRoutineEventFetcher
{
public:
    static constexpr qint64 maxResponseBytes = 26'214'400;
    static constexpr int maxPagesPerLoad = 1000;
    static constexpr qint64 maxBytesPerLoad = 26'214'400;

    ClaudeRoutineEventFetcher(HttpTransport& transport, const ClaudeCredentialProviding& credentials,
                              const Clock& clock, QUrl baseUrl);

    ClaudeRoutineResult<QList<ClaudeRoutineEvent>> fetch(const ClaudeSessionID& session) const;

    /** The request URL for one page, or none when the base does not form a usable URL (https, or http on a
     *  loopback host). */
    static std::optional<QUrl> eventsUrl(const QUrl& baseUrl, const ClaudeSessionID& session,
                                         const std::optional<QString>& cursor);

private:
    HttpTransport& m_transport;
    const ClaudeCredentialProviding& m_credentials;
    const Clock& m_clock;
    QUrl m_baseUrl;
};

} // namespace velmora

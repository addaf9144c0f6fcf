/*
 * Loads the events of one session by walking a cursor-paged endpoint in a blocking loop. Each turn
 * loads and checks the login, builds the page URL, sends the request through the transport, and
 * tests the answer for transport failure, size, running total and status before decoding it. Only
 * a decoded page adds events and supplies the cursor for the next turn. An early return drops what
 * was gathered so far, so a caller gets either the whole list or one failure.
 */
#include "services/routines/ClaudeRoutineEventFetcher.h"

#include "core/routines/ClaudeRoutineEventPage.h"

#include <QHostAddress>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

/** Header values go on the wire as they are; a line break would start a header of its own. */
bool isHeaderSafe(const QString& value)
{
    return !value.contains(u'\r') && !value.contains(u'\n') && !value.contains(QChar(0));
}

ClaudeRoutineFailure failure(ClaudeRoutineAPIError error)
{
    return {std::move(error)};
}

} // namespace

ClaudeRoutineEventFetcher::ClaudeRoutineEventFetcher(HttpTransport& transport,
                                                     const ClaudeCredentialProviding& credentials, const Clock& clock,
                                                     QUrl baseUrl)
    : m_transport(transport)
    , m_credentials(credentials)
    , m_clock(clock)
    , m_baseUrl(std::move(baseUrl))
{
}

std::optional<QUrl> ClaudeRoutineEventFetcher::eventsUrl(const QUrl& baseUrl, const ClaudeSessionID& session,
                                                         const std::optional<QString>& cursor)
{
    const QString scheme = baseUrl.scheme();
    // The bearer token travels with this URL, so plain http is accepted only when the host is this
    // machine.
    if (!baseUrl.isValid() || baseUrl.host().isEmpty()
        || !(scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && isLoopbackHost(baseUrl.host())))) {
        return std::nullopt;
    }
    QString basePath = baseUrl.path(QUrl::FullyEncoded);
    // Trailing slashes go first, so that a base path of "/api/" gives "/api/v1/code/..." and not
    // "/api//v1/code/...".
    while (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    // The session is one segment: "/", "%" and dots cannot change the path of an authenticated request.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(session.rawValue()));
    QUrl url = baseUrl;
    // StrictMode keeps the encoding made above. The default DecodedMode would encode the percent
    // sign again, turning "a%2Fb" into "a%252Fb".
    url.setPath(basePath + QStringLiteral("/v1/code/sessions/") + segment + QStringLiteral("/events"),
                QUrl::StrictMode);
    QString query = QStringLiteral("limit=200&sort_order=desc");
    if (cursor) {
        // The cursor is encoded so that an "&" or "=" inside it stays part of its value and does
        // not start another parameter.
        query += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(*cursor));
    }
    url.setQuery(query, QUrl::StrictMode);
    url.setFragment({});
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

ClaudeRoutineResult<QList<ClaudeRoutineEvent>> ClaudeRoutineEventFetcher::fetch(const ClaudeSessionID& session) const
{
    QList<ClaudeRoutineEvent> events;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    int pages = 0;
    qint64 bytes = 0;
    for (;;) {
        // The login is read again for every page and never kept.
        auto loaded = m_credentials.load();
        if (auto* error = std::get_if<ClaudeCredentialError>(&loaded)) {
            return ClaudeRoutineFailure{*error};
        }
        const ClaudeOAuthCredentials& credentials = std::get<ClaudeOAuthCredentials>(loaded);
        // Tested against the clock on every page, so a login that runs out in the middle of a long
        // load stops it before the next request.
        if (credentials.isExpired(m_clock.now())) {
            return ClaudeRoutineFailure{ClaudeCredentialError::expired()};
        }
        if (!isHeaderSafe(credentials.accessToken)
            || (credentials.organizationUUID && !isHeaderSafe(*credentials.organizationUUID))) {
            return ClaudeRoutineFailure{ClaudeCredentialError::malformed()};
        }
        const std::optional<QUrl> url = eventsUrl(m_baseUrl, session, cursor);
        if (!url) {
            return failure(ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::InvalidURL));
        }

        HttpRequest request;
        request.method = "GET";
        request.url = *url;
        request.maxBodyBytes = maxResponseBytes;
        request.headers = {
            {"Authorization", "Bearer " + credentials.accessToken.toUtf8()},
            {"anthropic-beta", "ccr-triggers-2026-01-30"},
            {"anthropic-version", "2023-06-01"},
            {"Accept", "application/json"},
        };
        if (credentials.organizationUUID && !credentials.organizationUUID->isEmpty()) {
            request.headers.append({"x-organization-uuid", credentials.organizationUUID->toUtf8()});
        }

        HttpResponse response = m_transport.send(request);
        if (response.kind == HttpResponse::Kind::TransportFailure) {
            return ClaudeRoutineFailure{ClaudeTransportError{response.failure}};
        }
        if (response.kind == HttpResponse::Kind::NotHttp) {
            return failure(ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::InvalidResponse));
        }
        // The size comes before the status: an oversized error answer is refused too.
        if (response.bodyTooLarge || response.body.size() > maxResponseBytes) {
            return failure(ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::ResponseTooLarge));
        }
        // Each page alone may be within the limit while the pages together grow without end.
        ++pages;
        bytes += response.body.size();
        // Two pages of 15,000,000 bytes each pass the page limit, but their sum of 30,000,000
        // exceeds 26,214,400 and ends the load.
        if (bytes > maxBytesPerLoad) {
            return failure(ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::LoadTooLarge));
        }
        // A login the server rejects is reported like one that expired locally, so this test must
        // come before the general status check.
        if (response.status == 401) {
            return ClaudeRoutineFailure{ClaudeCredentialError::expired()};
        }
        if (response.status < 200 || response.status > 299) {
            return failure(ClaudeRoutineEventPage::httpError(response.status, response.body));
        }
        auto decoded = ClaudeRoutineEventPage::decode(response.body);
        if (auto* error = std::get_if<ClaudeRoutineAPIError>(&decoded)) {
            return failure(std::move(*error));
        }
        ClaudeRoutineEventPage& page = std::get<ClaudeRoutineEventPage>(decoded);
        events.append(std::move(page.data));
        // The page's events are already appended, so the last page counts even though the loop
        // ends here. The check for a used cursor prevents an endless loop when the server repeats
        // one.
        if (!page.nextCursor || page.nextCursor->isEmpty() || seenCursors.contains(*page.nextCursor)) {
            break;
        }
        // Reached only when another page is wanted: a load that ends on page 1000 succeeds, while
        // one that still has a new cursor there fails.
        if (pages >= maxPagesPerLoad) {
            return failure(ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::LoadTooLarge));
        }
        seenCursors.insert(*page.nextCursor);
        cursor = page.nextCursor;
    }
    // Pages are requested in descending order, so the list has to be turned round. Events with
    // equal numbers keep their order of arrival, and duplicates are not removed.
    std::stable_sort(events.begin(), events.end(), [](const ClaudeRoutineEvent& a, const ClaudeRoutineEvent& b) {
        return a.sequenceNum < b.sequenceNum;
    });
    return events;
}

} // namespace velmora

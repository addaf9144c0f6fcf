#pragma once

#include "services/routines/HttpTransport.h"

#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

/**
 * `HttpTransport` over Qt Network. Create and use it on one thread (the routine client's worker); `send` runs a
 * local event loop until the answer is complete. A body is refused as soon as it (or its Content-Length)
 * passes the request's limit, without reading the rest. Redirects are followed within the same origin only.
 */
class QtHttpTransport final : public HttpTransport
{
public:
    explicit QtHttpTransport(int transferTimeoutMs = 30000);
    ~QtHttpTransport() override;

    HttpResponse send(const HttpRequest& request) override;
    void abort() override;

private:
    QNetworkAccessManager* m_network;
    int m_transferTimeoutMs;
    QPointer<QNetworkReply> m_current;
};

} // namespace velmora

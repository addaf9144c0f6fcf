#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace velmora {

struct HttpRequest
{
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers; // sent in this order
    std::optional<QByteArray> body;
    qint64 maxBodyBytes = 0; // a longer answer body is not kept: `bodyTooLarge` is set instead
};

struct HttpResponse
{
    enum class Kind { Http, NotHttp, TransportFailure };

    Kind kind = Kind::NotHttp;
    int status = 0;
    QByteArray body;
    bool bodyTooLarge = false;
    QString failure; // TransportFailure: the network layer's own description
};

/**
 * Sends one request and waits for the whole answer on the calling thread. Implementations never follow a
 * redirect to another origin, so the Authorization header stays with the host it was meant for, and never log
 * headers. The routine client calls it on its own worker thread only.
 */
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
    /** Ends the request in progress, if any, as a transport failure; safe from the sending thread only. */
    virtual void abort() {}
};

} // namespace velmora

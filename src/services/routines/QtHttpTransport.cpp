#include "services/routines/QtHttpTransport.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velmora {

namespace {

/** Errors of the connection itself, as opposed to those Qt derives from an HTTP status. */
bool isNetworkLayerError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || error == QNetworkReply::UnknownNetworkError
           || error == QNetworkReply::UnknownProxyError;
}

} // namespace

QtHttpTransport::QtHttpTransport(int transferTimeoutMs)
    : m_network(new QNetworkAccessManager)
    , m_transferTimeoutMs(transferTimeoutMs)
{
}

QtHttpTransport::~QtHttpTransport()
{
    delete m_network;
}

HttpResponse QtHttpTransport::send(const HttpRequest& request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(m_transferTimeoutMs);
    // Qt follows redirects by default; the bearer token must never travel to another host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    QBuffer* upload = nullptr;
    if (request.body) {
        upload = new QBuffer;
        upload->setData(*request.body);
        upload->open(QIODevice::ReadOnly);
    }
    QNetworkReply* reply = m_network->sendCustomRequest(networkRequest, request.method, upload);
    if (upload) {
        upload->setParent(reply);
    }
    m_current = reply;

    QByteArray body;
    bool tooLarge = false;
    const auto refuse = [&] {
        tooLarge = true;
        body.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > request.maxBodyBytes) {
            refuse();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (tooLarge) {
            return;
        }
        body += reply->readAll();
        if (body.size() > request.maxBodyBytes) {
            refuse();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        loop.exec();
    }
    // The loop also ends when the thread is told to quit; the request must not outlive this call then.
    if (!reply->isFinished()) {
        reply->abort();
    }
    if (!tooLarge && reply->isOpen()) {
        body += reply->readAll();
        tooLarge = body.size() > request.maxBodyBytes;
        if (tooLarge) {
            body.clear();
        }
    }

    HttpResponse response;
    // The status comes first: Qt also flags 4xx and 5xx answers as errors while their bodies stay readable.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!tooLarge && isNetworkLayerError(reply->error())) {
        response.kind = HttpResponse::Kind::TransportFailure;
        response.failure = reply->errorString();
    } else if (!status.isValid()) {
        response.kind = HttpResponse::Kind::NotHttp;
    } else {
        response.kind = HttpResponse::Kind::Http;
        response.status = status.toInt();
        response.body = std::move(body);
        response.bodyTooLarge = tooLarge;
    }
    reply->disconnect();
    reply->deleteLater();
    m_current.clear();
    return response;
}

void QtHttpTransport::abort()
{
    if (m_current) {
        m_current->abort();
    }
}

} // namespace velmora

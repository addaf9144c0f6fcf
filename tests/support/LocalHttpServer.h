#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace velmora::test {

/**
 * A one-answer-fits-all HTTP server on 127.0.0.1 for tests: every request gets the canned raw response
 * (status line, headers and body), or the connection is dropped when the response is empty. A responder, when
 * set, makes each answer from the request's raw head instead.
 */
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    LocalHttpServer();

    QUrl baseUrl() const;
    void respond(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    void respondRaw(const QByteArray& raw) { m_response = raw; }
    void dropConnections() { m_response.clear(); }
    /** Answers each request with `responder(head)`, a whole raw response; empty drops the connection. */
    void respondWith(std::function<QByteArray(const QByteArray& head)> responder) { m_responder = std::move(responder); }

    /** A raw response with the given status and body. */
    static QByteArray rawResponse(int status, const QByteArray& body, const QByteArray& contentType = "application/json");

    /** The raw head of every request received so far. */
    QList<QByteArray> requests() const { return m_requests; }

private:
    void onNewConnection();

    QTcpServer m_server;
    QByteArray m_response;
    std::function<QByteArray(const QByteArray& head)> m_responder;
    QList<QByteArray> m_requests;
};

} // namespace velmora::test

#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace velmora::test {

/**
 * A one-answer-fits-all HTTP server on 127.0.0.1 for tests: every request gets the canned raw response
 * (status line, headers and body), or the connection is dropped when the response is empty.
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

    /** The raw head of every request received so far. */
    QList<QByteArray> requests() const { return m_requests; }

private:
    void onNewConnection();

    QTcpServer m_server;
    QByteArray m_response;
    QList<QByteArray> m_requests;
};

} // namespace velmora::test

/*
 * Requests are answered from socket signals, so the thread that owns the server must run its event
 * loop. Each connection gathers bytes until the blank line that ends the head, records them, and
 * then sends the responder's answer, or the canned one when no responder is set.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>

namespace velmora::test {

LocalHttpServer::LocalHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

QUrl LocalHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QByteArray LocalHttpServer::rawResponse(int status, const QByteArray& body, const QByteArray& contentType)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void LocalHttpServer::respond(int status, const QByteArray& body, const QByteArray& contentType)
{
    m_response = rawResponse(status, body, contentType);
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Shared by the socket's successive readyRead calls, so a head that arrives in two pieces
        // is answered once, when its end is in.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n")) {
                return;
            }
            // Body bytes that came along with the head are recorded too.
            m_requests.append(*buffer);
            const QByteArray response = m_responder ? m_responder(*buffer) : m_response;
            if (response.isEmpty()) {
                socket->abort();
            } else {
                socket->write(response);
                // Closes only after the pending bytes are written, whereas abort() discards them.
                socket->disconnectFromHost();
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace velmora::test

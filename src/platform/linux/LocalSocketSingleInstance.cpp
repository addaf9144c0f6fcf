#include "platform/linux/LocalSocketSingleInstance.h"

#include "core/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace velmora {

Q_LOGGING_CATEGORY(singleInstanceLog, "com.velmora.SingleInstance")

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 1000;
constexpr int lockTimeoutMs = 5000;
// A request is one short line; anything longer is not ours.
constexpr qint64 maxRequestBytes = 256;

} // namespace

LocalSocketSingleInstance::LocalSocketSingleInstance(QString socketPath, QObject* parent)
    : SingleInstance(parent)
    , m_socketPath(std::move(socketPath))
{
}

LocalSocketSingleInstance::~LocalSocketSingleInstance()
{
    if (m_server) {
        m_server->close(); // removes the socket file, so the next launch starts cleanly
    }
}

QString LocalSocketSingleInstance::defaultSocketPath()
{
    // A bare server name would put the socket into the shared temporary folder; keep it in a private one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("velmora.socket"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Velmora/velmora.socket");
}

LocalSocketSingleInstance::Role LocalSocketSingleInstance::claim()
{
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    if (const QString error = createPrivateFolders(folder); !error.isEmpty()) {
        qCWarning(singleInstanceLog, "Cannot create the instance folder: %s", qUtf8Printable(error));
    }
    // Two launches at the same moment would both find nobody listening; the lock makes the second wait
    // until the first listens.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
        qCWarning(singleInstanceLog, "Cannot take the launch lock (error %d); checking without it",
                  static_cast<int>(lock.error()));
    }
    if (notifyRunningInstance()) {
        return Role::Secondary;
    }
    if (listen()) {
        return Role::Primary;
    }
    qCWarning(singleInstanceLog, "Cannot listen on %s: %s; running without the one-instance guard",
              qUtf8Printable(m_socketPath), qUtf8Printable(m_server->errorString()));
    return Role::Unguarded;
}

bool LocalSocketSingleInstance::notifyRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    socket.write(QByteArray(reopenMessage) + '\n');
    if (!socket.waitForBytesWritten(writeTimeoutMs)) {
        // Somebody listens but does not read: still another instance, so this one must not run.
        qCWarning(singleInstanceLog, "The running instance did not take the reopen request");
    }
    socket.disconnectFromServer();
    return true;
}

bool LocalSocketSingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &LocalSocketSingleInstance::onNewConnection);
    }
    if (m_server->listen(m_socketPath)) {
        return true;
    }
    if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    // Nobody answered on the socket, so it is left over from an instance that crashed.
    qCInfo(singleInstanceLog, "Replacing a stale instance socket");
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

void LocalSocketSingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
        // The request may have arrived before the connection was taken.
        readRequests(socket);
    }
}

void LocalSocketSingleInstance::readRequests(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxRequestBytes).trimmed();
        if (line == reopenMessage) {
            emit reopenRequested();
        }
    }
    if (socket->bytesAvailable() > maxRequestBytes) {
        socket->abort();
    }
}

} // namespace velmora

#include "platform/linux/LocalSocketSingleInstance.h"

#include "core/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora {

Q_LOGGING_CATEGORY(singleInstanceLog, "com.velmora.SingleInstance")

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 1000;
constexpr int lockTimeoutMs = 5000;
constexpr int retryIntervalMs = 100;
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
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // lets the next launch become the instance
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
    const QByteArray lockPath = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        qCWarning(singleInstanceLog, "Cannot open the instance lock %s: %s; relying on the socket alone",
                  lockPath.constData(), std::strerror(errno));
        return claimBySocket();
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return claimAsSecond();
        }
        qCWarning(singleInstanceLog, "Cannot lock %s: %s; relying on the socket alone", lockPath.constData(),
                  std::strerror(errno));
        ::close(std::exchange(m_lockFd, -1));
        return claimBySocket();
    }
    // An instance of an older version listens without holding the lock.
    if (notifyRunningInstance()) {
        ::close(std::exchange(m_lockFd, -1));
        return Role::Secondary;
    }
    if (!listen()) {
        qCWarning(singleInstanceLog,
                  "Cannot listen on %s: %s; later launches are refused by the lock but cannot reopen this window",
                  qUtf8Printable(m_socketPath), qUtf8Printable(m_server->errorString()));
    }
    return Role::Primary;
}

LocalSocketSingleInstance::Role LocalSocketSingleInstance::claimAsSecond()
{
    ::close(std::exchange(m_lockFd, -1));
    // The holder may be starting still: give it the moment it needs to listen.
    const QDeadlineTimer deadline(lockTimeoutMs);
    while (socketNameFits() && !deadline.hasExpired()) {
        if (notifyRunningInstance()) {
            return Role::Secondary;
        }
        QThread::msleep(retryIntervalMs);
    }
    qCInfo(singleInstanceLog, "Another instance holds the lock but cannot be reached on its socket");
    return Role::Secondary;
}

LocalSocketSingleInstance::Role LocalSocketSingleInstance::claimBySocket()
{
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

bool LocalSocketSingleInstance::socketNameFits() const
{
    return static_cast<size_t>(QFile::encodeName(m_socketPath).size()) < sizeof(sockaddr_un::sun_path);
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

LocalSocketSingleInstance::Requests LocalSocketSingleInstance::readRequestLines(QByteArrayView pending)
{
    Requests requests;
    for (;;) {
        const qsizetype newline = pending.indexOf('\n', requests.consumed);
        const qsizetype end = newline < 0 ? pending.size() : newline + 1;
        // Judged as a whole: a tail cut off a long line must never pass for a request of its own.
        if (end - requests.consumed > maxRequestBytes) {
            requests.overlong = true;
            return requests;
        }
        if (newline < 0) {
            return requests;
        }
        if (pending.sliced(requests.consumed, newline - requests.consumed).trimmed() == reopenMessage) {
            ++requests.reopen;
        }
        requests.consumed = end;
    }
}

void LocalSocketSingleInstance::readRequests(QLocalSocket* socket)
{
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    const Requests requests = readRequestLines(pending);
    socket->skip(requests.consumed);
    for (int i = 0; i < requests.reopen; ++i) {
        emit reopenRequested();
    }
    if (requests.overlong) {
        socket->abort();
    }
}

} // namespace velmora

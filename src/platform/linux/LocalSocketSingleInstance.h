#pragma once

#include "platform/SingleInstance.h"

#include <QByteArrayView>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmora {

/**
 * The one-instance guard on a per-user local socket: the first launch listens on it; a later launch
 * finds it there and sends one line. The first also holds a lock on a file beside the socket for its
 * whole life, so a later launch is refused even where the socket cannot be used (a path longer than a
 * socket name may be); the system releases it however the process ends. A socket left behind by a
 * crashed instance is taken over. Only when the lock file cannot be opened does the socket alone decide.
 */
class LocalSocketSingleInstance final : public SingleInstance
{
    Q_OBJECT

public:
    /** The one line a later launch sends. */
    static constexpr auto reopenMessage = "reopen";

    explicit LocalSocketSingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~LocalSocketSingleInstance() override;

    /** "velmora.socket" in $XDG_RUNTIME_DIR, else in the Velmora configuration folder. */
    static QString defaultSocketPath();
    QString socketPath() const { return m_socketPath; }

    Role claim() override;

    /** What the unread bytes of one connection hold, read from their start. */
    struct Requests
    {
        /** Whole lines that are the reopen request. */
        int reopen = 0;
        /** Bytes of the whole lines read, which leave the connection. */
        qsizetype consumed = 0;
        /** A line runs past the length of any request: the peer is not a later launch. */
        bool overlong = false;
    };
    static Requests readRequestLines(QByteArrayView pending);

private:
    Role claimBySocket();
    Role claimAsSecond();
    bool notifyRunningInstance() const;
    bool socketNameFits() const;
    bool listen();
    void onNewConnection();
    void readRequests(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
};

} // namespace velmora

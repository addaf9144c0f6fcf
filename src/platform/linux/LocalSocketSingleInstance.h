#pragma once

#include "platform/SingleInstance.h"

#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmora {

/**
 * The one-instance guard on a per-user local socket: the first launch listens on it; a later launch
 * finds it there and sends one line. A socket left behind by a crashed instance is taken over; a lock
 * file beside the socket serialises launches that happen at the same moment.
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

private:
    bool notifyRunningInstance() const;
    bool listen();
    void onNewConnection();
    void readRequests(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace velmora

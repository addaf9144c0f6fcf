#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace velmora {

/**
 * Keeps one Velmora per user: two instances would run every job twice. The first launch listens on a
 * per-user local socket; a later launch finds it there, asks it to reopen its main window and stops.
 * A socket left behind by a crashed instance is taken over; a lock file beside the socket serialises
 * launches that happen at the same moment.
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        /** This process is the one instance and listens for later launches. */
        Primary,
        /** Another instance runs and was asked to reopen its window; this process should exit. */
        Secondary,
        /** Neither listening nor reaching another instance worked; this process runs unguarded. */
        Unguarded,
    };

    /** The one line a later launch sends. */
    static constexpr auto reopenMessage = "reopen";

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /** "velmora.socket" in $XDG_RUNTIME_DIR, else in the Velmora configuration folder. */
    static QString defaultSocketPath();
    QString socketPath() const { return m_socketPath; }

    /**
     * Decides this process's role. It blocks for at most a few seconds: it runs at launch, before the
     * event loop and before anything that a second instance must not touch exists.
     */
    Role claim();

signals:
    /** A later launch asked this instance to show itself. */
    void reopenRequested();

private:
    bool notifyRunningInstance() const;
    bool listen();
    void onNewConnection();
    void readRequests(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace velmora

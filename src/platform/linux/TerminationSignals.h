#pragma once

#include <QObject>

class QSocketNotifier;

namespace velmora {

/**
 * SIGTERM, SIGINT and SIGHUP as a Qt signal on the thread that installed the handlers, so that the session
 * ending (logout sends SIGTERM), Ctrl+C in a terminal or a closed terminal quit through the event loop
 * instead of killing the process. The handler only writes the signal's number into a pipe. Whoever takes
 * `received` must quit: from then on a signal that comes a second time ends the process at once (its
 * sender will not wait for a quit that hangs), while a different one coming once, as when SIGHUP follows
 * SIGTERM at a session's end, lets the quit finish, also once this object is gone with the application
 * object at the end of the quit. Before the quit starts every signal only waits in line. One per process.
 */
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    /** Installs the handlers; nothing (and a warning) when the pipe or a handler cannot be set up. */
    static TerminationSignals* install(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    TerminationSignals(int readFd, QObject* parent);
    void readPending();

    int m_readFd;
    QSocketNotifier* m_notifier;
};

} // namespace velmora

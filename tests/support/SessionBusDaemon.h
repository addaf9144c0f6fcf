#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

/**
 * A dbus-daemon of the test's own (a real child with the tests' bus configuration) listening on the
 * socket `socketPath`, from construction until destruction; fails the test when it does not come up.
 */
class SessionBusDaemon
{
public:
    explicit SessionBusDaemon(const QString& socketPath);
    ~SessionBusDaemon();
    SessionBusDaemon(const SessionBusDaemon&) = delete;
    SessionBusDaemon& operator=(const SessionBusDaemon&) = delete;

    /** The D-Bus address of the socket, for DBUS_SESSION_BUS_ADDRESS. */
    static QString addressOf(const QString& socketPath);
    QString address() const { return addressOf(m_socketPath); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QString m_socketPath;
    QProcess m_process;
};

} // namespace velmora::test

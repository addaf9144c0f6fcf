#pragma once

#include <QProcess>
#include <QString>

#include <ostream>

namespace velmora::test {

class TempHome;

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

/** Where a session looks for its bus. */
enum class SessionBusLookup {
    AddressVariable, ///< the address in DBUS_SESSION_BUS_ADDRESS
    RuntimeFolder,   ///< without that variable: the socket "bus" in XDG_RUNTIME_DIR
};

/**
 * The socket where a session that finds its bus by `lookup` looks for it, with nothing there yet. For
 * AddressVariable, the one DBUS_SESSION_BUS_ADDRESS names (the test's environment sets it); for
 * RuntimeFolder, DBUS_SESSION_BUS_ADDRESS is unset and XDG_RUNTIME_DIR is `home`'s folder while `home` lives.
 */
QString missingSessionBusSocket(SessionBusLookup lookup, TempHome& home);

/** For test names and messages. */
void PrintTo(SessionBusLookup lookup, std::ostream* out);

} // namespace velmora::test

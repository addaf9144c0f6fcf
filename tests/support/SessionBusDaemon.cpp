/*
 * Runs dbus-daemon as a child process and returns from the constructor once it has printed its
 * address, so clients can connect straight away. A helper picks the socket path and clears it, and
 * has to be called before the daemon starts, since it removes whatever is at that path.
 */
#include "support/SessionBusDaemon.h"

#include "support/TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora::test {

SessionBusDaemon::SessionBusDaemon(const QString& socketPath)
    : m_socketPath(socketPath)
{
    // The environment must name the source folder, or the configuration is not found.
    const QString config = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/tests/data/dbus/session.conf");
    m_process.setProgram(QStringLiteral("dbus-daemon"));
    // Without --nofork the daemon could detach, and stopping the child would miss it.
    m_process.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--address=") + address(),
                            QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    // The daemon prints its address once it listens.
    QByteArray printed;
    // Output may come in pieces, so it is gathered until a full line is in; each piece gets its
    // own 30 s.
    while (m_process.waitForReadyRead(30000)) {
        printed += m_process.readAllStandardOutput();
        if (printed.contains('\n')) {
            return;
        }
    }
    ADD_FAILURE() << "dbus-daemon did not start on " << socketPath.toStdString();
}

SessionBusDaemon::~SessionBusDaemon()
{
    m_process.terminate();
    // Up to 10 s to exit in order, then it is killed, so no daemon outlives the test.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString SessionBusDaemon::addressOf(const QString& socketPath)
{
    return QStringLiteral("unix:path=") + socketPath;
}

QString missingSessionBusSocket(SessionBusLookup lookup, TempHome& home)
{
    QString socket;
    if (lookup == SessionBusLookup::RuntimeFolder) {
        home.unsetEnv("DBUS_SESSION_BUS_ADDRESS");
        home.setEnv("XDG_RUNTIME_DIR", home.path().toUtf8());
        socket = home.filePath(QStringLiteral("bus"));
    } else {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        const QString prefix = SessionBusDaemon::addressOf({});
        EXPECT_TRUE(address.startsWith(prefix)) << address.toStdString();
        // The prefix "unix:path=" has 10 characters, so "unix:path=/tmp/bus" leaves "/tmp/bus".
        socket = address.mid(prefix.size());
    }
    // A socket left by a run that crashed would keep a bus from listening there.
    QFile::remove(socket);
    return socket;
}

void PrintTo(SessionBusLookup lookup, std::ostream* out)
{
    *out << (lookup == SessionBusLookup::AddressVariable ? "AddressVariable" : "RuntimeFolder");
}

} // namespace velmora::test

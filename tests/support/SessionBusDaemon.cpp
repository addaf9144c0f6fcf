#include "support/SessionBusDaemon.h"

#include <gtest/gtest.h>

namespace velmora::test {

SessionBusDaemon::SessionBusDaemon(const QString& socketPath)
    : m_socketPath(socketPath)
{
    const QString config = qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/tests/data/dbus/session.conf");
    m_process.setProgram(QStringLiteral("dbus-daemon"));
    m_process.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--address=") + address(),
                            QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    // The daemon prints its address once it listens.
    QByteArray printed;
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
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString SessionBusDaemon::addressOf(const QString& socketPath)
{
    return QStringLiteral("unix:path=") + socketPath;
}

} // namespace velmora::test

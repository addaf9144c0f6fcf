/*
 * Runs the service manager and the store with real processes: the built launchctl program, a
 * shell, a Python listener and lsof, all inside a temporary home. One test takes a service through
 * its whole life, from registration and start to restart, edit, automatic start and removal, and
 * has a second service refused for a busy port. The other shows that looking at a log never opens
 * a FIFO an agent is waiting on. State changes happen in other processes, so the tests poll with
 * time limits, and teardown boots out what is still registered.
 */
#include "core/launchd/ServiceError.h"
#include "PostedChangeSignal.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceProcessRunner.h"
#include "services/launchd/ServiceStore.h"
#include "support/FifoWatchdog.h"
#include "support/HomeDatabase.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::test {
namespace {

/** A port nobody listens on right now. */
quint16 freePort()
{
    // Port 0 lets the system choose a free port. The probe closes when the function returns, so
    // the number is not reserved for the caller.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

/** The real launchctl program, zsh and lsof, in a temporary home with its own runtime and state folders. */
class ServiceEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        // The runtime and state folders lie inside the temporary home, which keeps the jobs of a
        // test apart from those of the user's own session.
        m_home.setEnv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
        m_home.setEnv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        m_database = openHomeDatabase(m_home);
        ASSERT_TRUE(m_database);
    }

    void TearDown() override
    {
        // No supervisor outlives the test.
        QDir jobs(m_home.filePath(QStringLiteral("run/velmora-launchd/jobs")));
        for (const QString& record : jobs.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            // The record is named after the label, and ".json" has 5 characters: "a.b.json" gives
            // "a.b".
            const QString label = record.chopped(5);
            QProcess::execute(launchctlPath(), {QStringLiteral("bootout"), target(label)});
            // A failing print means the job is no longer known. The exit status of bootout is
            // ignored, so this wait is what proves that the job has ended.
            EXPECT_TRUE(waitUntil(
                [&] { return QProcess::execute(launchctlPath(), {QStringLiteral("print"), target(label)}) != 0; },
                20000));
        }
    }

    static QString launchctlPath() { return QStringLiteral(VELMORA_LAUNCHCTL_PATH); }
    static QString target(const QString& label) { return QStringLiteral("gui/") + QString::number(::getuid()) + u'/' + label; }

    ServiceManager manager() const
    {
        return ServiceManager(*m_database, std::make_shared<ServiceProcessRunner>(), m_home.path(), launchctlPath());
    }

    ManagedService listener(const QString& name, quint16 port, const QString& greeting) const
    {
        ManagedService service;
        service.id = ManagedService::newId();
        service.name = name;
        // exec replaces the shell, so the process that listens keeps the pid under which the
        // service was started. The greeting is echoed before that and so reaches the log first.
        // SO_REUSEADDR lets a restarted service bind the same port again at once.
        service.command = QStringLiteral("echo '") + greeting
                          + QStringLiteral("'; exec /usr/bin/python3 -c 'import socket,time\n"
                                           "s=socket.socket()\n"
                                           "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                           "s.bind((\"127.0.0.1\",")
                          + QString::number(port) + QStringLiteral("))\ns.listen()\ntime.sleep(600)'");
        service.workingDirectory = m_home.path();
        service.port = port;
        service.keepAlive = false;
        service.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
        return service;
    }

    // Returns the last status read even when the time runs out, so the caller's checks then fail
    // on real values.
    static ServiceStatus waitForListener(const ServiceManager& manager, const ManagedService& service)
    {
        ServiceStatus status;
        waitUntil(
            [&] {
                status = manager.status(service);
                return !status.listenerPIDs.isEmpty();
            },
            20000);
        return status;
    }

    TempHome m_home;
    std::unique_ptr<DatabaseService> m_database;
};

TEST_F(ServiceEndToEnd, OwnServiceLifecycle_WithARealListenerAndThePortGuard)
{
    const ServiceManager services = manager();
    const quint16 port = freePort();
    ManagedService web = listener(QStringLiteral("web"), port, QStringLiteral("hello from web"));
    services.registerService(web);

    const ServiceStatus started = services.start(web);
    ASSERT_EQ(started.state, ServiceStatus::State::Running) << started.detail.value_or(QString()).toStdString();
    ASSERT_TRUE(started.pid);
    EXPECT_EQ(fileMode(services.privatePlist(web)), 0600u);
    // A started service counts as Running before Python has bound the port, so the listener has to
    // be waited for.
    const ServiceStatus listening = waitForListener(services, web);
    EXPECT_EQ(listening.state, ServiceStatus::State::Running);
    EXPECT_FALSE(listening.detail);
    EXPECT_TRUE(waitUntil([&] { return services.logs(web, false).contains(QStringLiteral("hello from web")); }));

    // A second service on a port held by this test is refused with the holder's pid; nothing starts.
    QTcpServer holder;
    // The test process itself holds this port, which is why the expected message below names
    // getpid().
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    ManagedService other = listener(QStringLiteral("other"), holder.serverPort(), QStringLiteral("never"));
    services.registerService(other);
    try {
        services.start(other);
        ADD_FAILURE() << "started on a busy port";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("ポート") + QString::number(holder.serverPort()) + QStringLiteral("はPID ")
                                       + QString::number(::getpid()) + QStringLiteral("が使用中です。開始・停止は行っていません。"));
    }
    // External means here that the port is in use but not by this service.
    EXPECT_EQ(services.status(other).state, ServiceStatus::State::External);
    // The port check comes before the plist is written, so a refused start leaves no file behind.
    EXPECT_FALSE(QFile::exists(services.privatePlist(other)));

    const ServiceStatus restarted = services.restart(web);
    EXPECT_EQ(restarted.state, ServiceStatus::State::Running);
    // The state alone could not tell a restart from a service that simply kept running; the new
    // pid does.
    EXPECT_NE(restarted.pid, started.pid);

    services.stop(web);
    EXPECT_EQ(services.status(web).state, ServiceStatus::State::Stopped);

    // An edit of the stopped service applies at the next start.
    web.command = listener(web.name, port, QStringLiteral("second version")).command;
    services.update(web);
    EXPECT_EQ(services.start(web).state, ServiceStatus::State::Running);
    EXPECT_TRUE(waitUntil([&] { return services.logs(web, false).contains(QStringLiteral("second version")); }));

    services.setAutoStart(web, true);
    EXPECT_TRUE(QFile::exists(services.loginPlist(web)));
    EXPECT_EQ(services.status(web).autoStart, true);

    // After an application restart the lists come back from the database and the program's state.
    {
        PostedChangeSignal change;
        // The store gets its own manager and starts with empty lists, so what it shows after the
        // refresh comes from the database and the running jobs.
        ServiceStore store(manager(), &change);
        QFuture<void> refreshed = store.refresh();
        ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }, 30000));
        ASSERT_EQ(store.services().size(), 2);
        EXPECT_EQ(store.statuses().value(web.id).state, ServiceStatus::State::Running);
        // The holder socket is still open in the enclosing scope, so the second service's port is
        // still taken.
        EXPECT_EQ(store.statuses().value(other.id).state, ServiceStatus::State::External);

        QSignalSpy posted(&change, &DatabaseChangeSignal::changed);
        // The lambda refers to web on this stack frame, so the test waits for the future before
        // going on.
        QFuture<bool> stopped = store.perform(QStringLiteral("停止しました"), [&](const ServiceManager& m) {
            m.stop(web);
        });
        ASSERT_TRUE(waitUntil([&] { return stopped.isFinished(); }, 30000));
        EXPECT_TRUE(stopped.result());
        // The statuses are already up to date when the future finishes; no separate refresh is
        // needed.
        EXPECT_EQ(store.statuses().value(web.id).state, ServiceStatus::State::Stopped);
        // The change signal is delivered through a queued call, so it arrives only when the event
        // loop runs, possibly after the future has finished.
        EXPECT_TRUE(waitForCount(posted, 1));
    }

    services.remove(web);
    EXPECT_FALSE(QFile::exists(services.privatePlist(web)));
    EXPECT_FALSE(QFile::exists(services.loginPlist(web)));
    // The remaining row is the second service, which was registered but never started.
    EXPECT_EQ(m_database->fetchServices().size(), 1);
}

// An agent whose output is a FIFO waits in its open until someone reads. Looking at its log must not be that
// reader: the read is refused without opening the FIFO, so the agent keeps waiting, and when the real reader
// comes it gets the agent's output and the run ends with 0 (not with SIGPIPE's 141 once a reader came and
// went).
TEST_F(ServiceEndToEnd, LogOfAnAgentWaitingForItsFifo_IsRefusedWithoutReleasingIt)
{
    const ServiceManager services = manager();
    const QString fifo = m_home.filePath(QStringLiteral("agent.fifo"));
    ASSERT_TRUE(makeFifo(fifo));
    const FifoWatchdog watchdog({fifo}, std::chrono::seconds(60), FifoEnd::Writing);
    const QString label = QStringLiteral("test.fifo-agent");
    const QString plist = m_home.filePath(QStringLiteral("Library/LaunchAgents/test.fifo-agent.plist"));
    writeFile(plist, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>"
                                     "<key>Label</key><string>")
                      + label
                      + QStringLiteral("</string><key>ProgramArguments</key><array><string>/bin/sh</string>"
                                       "<string>-c</string><string>echo hello</string></array>"
                                       "<key>RunAtLoad</key><true/><key>StandardOutPath</key><string>")
                      + fifo + QStringLiteral("</string></dict>\n</plist>\n"))
                         .toUtf8());
    const ManagedService agent = services.importAgent(plist, QStringLiteral("fifo"), std::nullopt);

    const ServiceStatus started = services.start(agent);
    ASSERT_EQ(started.state, ServiceStatus::State::Running);
    ASSERT_TRUE(started.pid);
    // Asleep in its open, before the agent's program: still the launchctl program.
    const QString launchctl = QFileInfo(launchctlPath()).canonicalFilePath();
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(*started.pid));
            const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            // The program name in parentheses may itself contain a parenthesis, so the state
            // letter is looked up after the last one: "123 (sh) S 1" gives "S". If the file cannot
            // be read the text is empty, the comparison fails and the wait tries again.
            return text.mid(text.lastIndexOf(')') + 2, 1) == "S"
                   && QFileInfo(QStringLiteral("/proc/%1/exe").arg(*started.pid)).symLinkTarget() == launchctl;
        },
        20000));
    // Each refresh of an open inspector reads the log again.
    for (int refresh = 0; refresh < 3; ++refresh) {
        try {
            services.logs(agent, false);
            ADD_FAILURE() << "a FIFO was read as a log";
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("通常のログファイルだけを読み込めます。"));
        }
    }
    // The same pid shows that the refused reads neither ended the agent nor made it start again.
    EXPECT_EQ(services.status(agent).pid, started.pid);

    // With O_NONBLOCK the open for reading returns at once, with or without a writer. It is also
    // what lets the agent's own open for writing complete.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The reader must stay open until the agent has written; closing it earlier would end the
    // agent with SIGPIPE.
    const auto closeReader = qScopeGuard([&] { ::close(reader); });
    ServiceStatus ended;
    EXPECT_TRUE(waitUntil(
        [&] {
            ended = services.status(agent);
            return !ended.pid;
        },
        20000));
    EXPECT_EQ(ended.lastExitCode, 0);
    char buffer[16] = {};
    // The agent has ended by now, so its output waits in the pipe: "hello" and a newline make 6
    // bytes. The buffer is filled with zeros, so the text built from it ends there.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer), QByteArray("hello\n"));
    // The agent must have been released by the reader above and not by the watchdog.
    EXPECT_FALSE(watchdog.fired());
}

} // namespace
} // namespace velmora::test

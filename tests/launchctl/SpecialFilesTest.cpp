#include "LaunchctlFixture.h"

#include "support/FifoWatchdog.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

/** What stands at the program's diagnostic log in place of a regular file. */
enum class LogStandIn { FifoWithoutReader, FifoWithIdleReader, LinkElsewhere };

struct SpecialLogCase
{
    const char* name;
    LogStandIn standIn;
};

class LaunchctlSpecialLog : public LaunchctlFixture, public ::testing::WithParamInterface<SpecialLogCase>
{
protected:
    void TearDown() override
    {
        LaunchctlFixture::TearDown();
        if (m_idleReader >= 0) {
            ::close(m_idleReader);
        }
    }

    QString logPath() const { return m_home.filePath(QStringLiteral("state/velmora-launchd/launchd.log")); }
    QString elsewhere() const { return m_home.filePath(QStringLiteral("elsewhere.log")); }

    void placeStandIn()
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath()).absolutePath()));
        switch (GetParam().standIn) {
        case LogStandIn::FifoWithIdleReader:
            ASSERT_TRUE(makeFifo(logPath()));
            // Open, so a writer's open succeeds; never read, so a writer's bytes would wait here.
            m_idleReader = ::open(QFile::encodeName(logPath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(m_idleReader, 0);
            break;
        case LogStandIn::FifoWithoutReader:
            ASSERT_TRUE(makeFifo(logPath()));
            break;
        case LogStandIn::LinkElsewhere:
            writeFile(elsewhere(), "kept\n");
            ASSERT_TRUE(QFile::link(elsewhere(), logPath()));
            break;
        }
    }

    /** Nothing of the program's reached what stands at the log. */
    void expectNothingWritten()
    {
        if (m_idleReader >= 0) {
            // Nothing to read: no writer (the end of the file) or one that wrote nothing.
            char byte = 0;
            EXPECT_LE(::read(m_idleReader, &byte, 1), 0) << "a diagnostic went into the FIFO";
        }
        if (GetParam().standIn == LogStandIn::LinkElsewhere) {
            EXPECT_EQ(readFile(elsewhere()), QByteArray("kept\n"));
            EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
        }
    }

    int m_idleReader = -1;
};

// The program and its supervisors write diagnostics on failures: a crashing job, an invalid agent at login.
// Whatever stands at the log, each of them is skipped and the program goes on at once.
TEST_P(LaunchctlSpecialLog, DiagnosticsAreSkippedAndNeverWaitedOn)
{
    placeStandIn();
    const FifoWatchdog watchdog(GetParam().standIn == LogStandIn::LinkElsewhere ? QStringList{} : QStringList{logPath()},
                                std::chrono::seconds(30), FifoEnd::Writing);

    // A KeepAlive job that dies by a signal is started again after its throttle.
    const QString crashing = writeAgent(m_home.filePath(QStringLiteral("crash.plist")), QStringLiteral("test.special.crash"),
                                        QStringLiteral("kill -SEGV $$"),
                                        QStringLiteral("<key>KeepAlive</key><true/><key>ThrottleInterval</key>"
                                                       "<integer>1</integer>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), crashing}).code, 0);
    EXPECT_TRUE(waitFor([&] { return printField(QStringLiteral("test.special.crash"), QStringLiteral("runs")).toInt() >= 2; }));
    EXPECT_EQ(printField(QStringLiteral("test.special.crash"), QStringLiteral("last exit code")), QStringLiteral("139"));

    // print shows a job that died by a signal as ended, not as still running under its old pid.
    const QString once = writeAgent(m_home.filePath(QStringLiteral("once.plist")), QStringLiteral("test.special.once"),
                                    QStringLiteral("kill -SEGV $$"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), once}).code, 0);
    EXPECT_TRUE(waitFor([&] { return printField(QStringLiteral("test.special.once"), QStringLiteral("runs")) == u"1"; }));
    EXPECT_EQ(printField(QStringLiteral("test.special.once"), QStringLiteral("state")), QStringLiteral("not running"));
    EXPECT_EQ(printField(QStringLiteral("test.special.once"), QStringLiteral("last exit code")), QStringLiteral("139"));

    // bootout unloads it, and it can be loaded again.
    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.special.crash"))}).code, 0);
    EXPECT_TRUE(waitFor([&] {
        return launchctl({QStringLiteral("print"), target(QStringLiteral("test.special.crash"))}).code == 113;
    }));
    EXPECT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), crashing}).code, 0);

    // At login an invalid agent is skipped and the one after it still loads.
    const QString agents = m_home.filePath(QStringLiteral("Library/LaunchAgents/"));
    writeFile(agents + QStringLiteral("a-invalid.plist"), "not a plist");
    writeAgent(agents + QStringLiteral("b-valid.plist"), QStringLiteral("test.special.login"), QStringLiteral("sleep 30"),
               QStringLiteral("<key>RunAtLoad</key><true/>"));
    EXPECT_EQ(launchctl({QStringLiteral("__login")}).code, 0);
    EXPECT_EQ(launchctl({QStringLiteral("print"), target(QStringLiteral("test.special.login"))}).code, 0);

    EXPECT_FALSE(watchdog.fired()) << "the program waited on the FIFO at its log";
    expectNothingWritten();
}

INSTANTIATE_TEST_SUITE_P(StandIns, LaunchctlSpecialLog,
                         ::testing::Values(SpecialLogCase{"FifoWithoutReader", LogStandIn::FifoWithoutReader},
                                           SpecialLogCase{"FifoWithIdleReader", LogStandIn::FifoWithIdleReader},
                                           SpecialLogCase{"LinkElsewhere", LogStandIn::LinkElsewhere}),
                         [](const ::testing::TestParamInfo<SpecialLogCase>& standIn) { return std::string(standIn.param.name); });

using LaunchctlDiagnosticLog = LaunchctlFixture;

// The regular log still gets its lines, and one past its size limit starts over instead of growing.
TEST_F(LaunchctlDiagnosticLog, ARegularLogGetsTheLineAndStartsOverPastItsLimit)
{
    const QString log = m_home.filePath(QStringLiteral("state/velmora-launchd/launchd.log"));
    writeFile(log, QByteArray(1024 * 1024 + 1, 'x'));
    const QString agents = m_home.filePath(QStringLiteral("Library/LaunchAgents/"));
    writeFile(agents + QStringLiteral("broken.plist"), "not a plist");
    EXPECT_EQ(launchctl({QStringLiteral("__login")}).code, 0);
    const QByteArray text = readFile(log);
    EXPECT_LT(text.size(), 4096);
    EXPECT_FALSE(text.startsWith("xxxx"));
    EXPECT_TRUE(text.contains(QFile::encodeName(agents + QStringLiteral("broken.plist")))) << text.toStdString();
    EXPECT_TRUE(text.endsWith('\n'));
}

using LaunchctlJobOutput = LaunchctlFixture;

// A job's output path is the agent's own choice: a FIFO someone reads gets the output; one nobody reads
// fails the run at once (exit 78, as any output that cannot be opened) instead of leaving it hanging before
// it starts, shown as running.
TEST_F(LaunchctlJobOutput, AFifoIsWrittenWhenReadAndFailsTheRunWhenNot)
{
    const QString unread = m_home.filePath(QStringLiteral("unread.fifo"));
    const QString read = m_home.filePath(QStringLiteral("read.fifo"));
    ASSERT_TRUE(makeFifo(unread));
    ASSERT_TRUE(makeFifo(read));
    const int reader = ::open(QFile::encodeName(read).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([&] { ::close(reader); });
    // Only a regression waits here; the watchdog then lets it go and the checks below fail.
    const FifoWatchdog watchdog({unread}, std::chrono::seconds(30), FifoEnd::Writing);

    const struct
    {
        const char* label;
        const QString& fifo;
        const char* exitCode;
    } cases[] = {{"test.output.unread", unread, "78"}, {"test.output.read", read, "0"}};
    for (const auto& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        const QString plist = writeAgent(m_home.filePath(label + QStringLiteral(".plist")), label, QStringLiteral("echo hello"),
                                         QStringLiteral("<key>RunAtLoad</key><true/><key>StandardOutPath</key><string>")
                                             + c.fifo + QStringLiteral("</string>"));
        ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0) << c.label;
        EXPECT_TRUE(waitFor([&] { return printField(label, QStringLiteral("runs")) == u"1"; })) << c.label;
        EXPECT_EQ(printField(label, QStringLiteral("last exit code")), QString::fromLatin1(c.exitCode)) << c.label;
    }
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer), QByteArray("hello\n"));
    EXPECT_FALSE(watchdog.fired());
}

} // namespace
} // namespace velmora::test

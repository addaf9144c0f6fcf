#include "LaunchctlFixture.h"

#include "support/FifoWatchdog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

class LaunchctlJobOutput : public LaunchctlFixture
{
protected:
    /** An agent run at load that echoes "hello" into `fifo`, written as `label`.plist. */
    QString fifoAgent(const QString& label, const QString& fifo)
    {
        return writeAgent(m_home.filePath(label + QStringLiteral(".plist")), label, QStringLiteral("echo hello"),
                          QStringLiteral("<key>RunAtLoad</key><true/><key>StandardOutPath</key><string>") + fifo
                              + QStringLiteral("</string>"));
    }

    /**
     * The pid of `label`'s job once it waits in the open of its output: asleep, before its exec, so still the
     * launchctl program. 0 when it never does.
     */
    pid_t waitingForItsReader(const QString& label)
    {
        const QString self = QFileInfo(program()).canonicalFilePath();
        pid_t waiting = 0;
        const bool asleep = waitFor([&] {
            waiting = printField(label, QStringLiteral("pid")).toInt();
            return waiting > 1 && processInfo(waiting).state == 'S'
                   && QFileInfo(QStringLiteral("/proc/%1/exe").arg(waiting)).symLinkTarget() == self;
        });
        return asleep ? waiting : 0;
    }
};

// A job's output path is the agent's own choice, and a FIFO waits for its reader as a shell redirection
// does: the job gets its output through and ends with its own status, whether the reader was there before
// the start or opens only once print shows the job running.
TEST_F(LaunchctlJobOutput, AFifoWaitsForItsReaderAndTheJobRunsOnceOneOpens)
{
    const QString early = m_home.filePath(QStringLiteral("early.fifo"));
    const QString late = m_home.filePath(QStringLiteral("late.fifo"));
    ASSERT_TRUE(makeFifo(early));
    ASSERT_TRUE(makeFifo(late));
    // Only a regression waits for ever; the watchdog then lets it go and the checks below fail.
    const FifoWatchdog watchdog({early, late}, std::chrono::seconds(30), FifoEnd::Writing);

    const struct
    {
        const char* label;
        const QString& fifo;
        bool readerFirst;
    } cases[] = {{"test.output.early", early, true}, {"test.output.late", late, false}};
    for (const auto& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        const auto openReader = [&] {
            return ::open(QFile::encodeName(c.fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        };
        int reader = c.readerFirst ? openReader() : -1;
        const auto closeReader = qScopeGuard([&] {
            if (reader >= 0) {
                ::close(reader);
            }
        });
        const QString plist = fifoAgent(label, c.fifo);
        ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0) << c.label;
        if (!c.readerFirst) {
            EXPECT_TRUE(waitFor([&] { return printField(label, QStringLiteral("state")) == u"running"; })) << c.label;
            reader = openReader();
        }
        ASSERT_GE(reader, 0) << c.label;
        EXPECT_TRUE(waitFor([&] { return printField(label, QStringLiteral("runs")) == u"1"; })) << c.label;
        EXPECT_EQ(printField(label, QStringLiteral("last exit code")), QStringLiteral("0")) << c.label;
        // The job wrote and ended; its bytes stay in the FIFO for the reader that holds it open.
        char buffer[16] = {};
        EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6) << c.label;
        EXPECT_EQ(QByteArray(buffer), QByteArray("hello\n")) << c.label;
    }
    EXPECT_FALSE(watchdog.fired());
}

// While the job waits for a reader, only its own process waits: print answers and shows it running with
// its pid, and bootout answers at once and ends the waiting process.
TEST_F(LaunchctlJobOutput, AJobWaitingForItsFifoIsShownAndBootedOut)
{
    const QString fifo = m_home.filePath(QStringLiteral("waiting.fifo"));
    ASSERT_TRUE(makeFifo(fifo));
    const FifoWatchdog watchdog({fifo}, std::chrono::seconds(30), FifoEnd::Writing);
    const QString label = QStringLiteral("test.output.waiting");
    const QString plist = fifoAgent(label, fifo);
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);

    const pid_t waiting = waitingForItsReader(label);
    ASSERT_GT(waiting, 1);
    const auto cleanup = qScopeGuard([&] { endGroup(waiting); });
    const LaunchctlResult printed = launchctl({QStringLiteral("print"), target(label)});
    EXPECT_EQ(printed.code, 0);
    EXPECT_EQ(field(printed.out, QStringLiteral("state")), QStringLiteral("running"));
    EXPECT_EQ(field(printed.out, QStringLiteral("pid")).toInt(), waiting);
    EXPECT_EQ(field(printed.out, QStringLiteral("runs")), QStringLiteral("0"));

    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(label)}).code, 0);
    EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(label)}).code == 113; }));
    EXPECT_TRUE(waitFor([&] { return !processInfo(waiting).runs(); }));
    EXPECT_FALSE(watchdog.fired());
}

// A job waiting for its FIFO's reader holds nothing of its supervisor: when the supervisor dies (kill -9,
// a crash), its guard stops the waiting job as it would any other, the label can be loaded again at once,
// and the reader that opens later gets the new run's output.
TEST_F(LaunchctlJobOutput, AJobWaitingForItsFifoEndsWithItsKilledSupervisorAndTheLabelLoadsAgain)
{
    const QString fifo = m_home.filePath(QStringLiteral("orphaned.fifo"));
    ASSERT_TRUE(makeFifo(fifo));
    const FifoWatchdog watchdog({fifo}, std::chrono::seconds(60), FifoEnd::Writing);
    const QString label = QStringLiteral("test.output.orphaned");
    const QString plist = fifoAgent(label, fifo);
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    const pid_t waiting = waitingForItsReader(label);
    ASSERT_GT(waiting, 1);
    const auto cleanup = qScopeGuard([&] { endGroup(waiting); });
    const QJsonObject record = QJsonDocument::fromJson(
                                   readFile(m_home.filePath(QStringLiteral("run/velmora-launchd/jobs/") + label
                                                            + QStringLiteral(".json"))))
                                   .object();
    const pid_t supervisor = record.value(QStringLiteral("supervisor")).toInt();
    ASSERT_GT(supervisor, 1);

    ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return !processInfo(waiting).runs(); })) << "the waiting job outlived its supervisor";
    EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(label)}).code == 113; }));

    const LaunchctlResult again = launchctl({QStringLiteral("bootstrap"), domain(), plist});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto closeReader = qScopeGuard([&] { ::close(reader); });
    EXPECT_TRUE(waitFor([&] { return printField(label, QStringLiteral("runs")) == u"1"; }));
    EXPECT_EQ(printField(label, QStringLiteral("last exit code")), QStringLiteral("0"));
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer), QByteArray("hello\n"));
    EXPECT_FALSE(watchdog.fired());
}

} // namespace
} // namespace velmora::test

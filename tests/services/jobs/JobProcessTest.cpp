/*
 * Runs shell commands through JobProcess and checks the environment, exit codes, output limits,
 * process group and time limit of a run. Most tests go through one helper that starts the process,
 * spins the event loop until the run has finished or failed to start, and hands back the outcome
 * with the process id. The collector that caps the output is also tested alone. Several tests use
 * the process id as a group id to see whether children outlive the run.
 */
#include "services/jobs/JobProcess.h"
#include "services/jobs/PipeCollector.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

#include <signal.h>

using namespace std::chrono_literals;

namespace velmora {
namespace {

// A run ends with either a result or a launch error, and an empty optional shows which of the two
// did not happen.
struct ProcessOutcome
{
    std::optional<JobProcessResult> result;
    std::optional<QString> launchError;
    qint64 pid = 0;
};

// The process lives inside this call, so everything a test needs from it is copied into the
// outcome before it returns.
ProcessOutcome runToEnd(const QString& command, const RunLimits& limits = {}, const QString& folder = QDir::homePath(),
                        int timeoutMs = 20000)
{
    JobProcess process(command, folder, JobProcess::jobEnvironment(), limits);
    ProcessOutcome outcome;
    QObject::connect(&process, &JobProcess::finished, &process,
                     [&](const JobProcessResult& result) { outcome.result = result; });
    QObject::connect(&process, &JobProcess::failedToStart, &process,
                     [&](const QString& message) { outcome.launchError = message; });
    process.start();
    outcome.pid = process.processId();
    // Both signals must wait for the event loop, so a caller can still read the process id or
    // connect further slots after start() returns.
    EXPECT_FALSE(outcome.result || outcome.launchError) << "the outcome must come on a later pass";
    EXPECT_TRUE(test::waitUntil([&] { return outcome.result || outcome.launchError; }, timeoutMs));
    return outcome;
}

bool groupAlive(qint64 group)
{
    // Signal 0 delivers nothing and merely asks whether the target exists; the negative id
    // addresses the whole group. The check for group > 0 matters because an id of 0 would ask
    // about the test's own group, which is alive.
    return group > 0 && ::kill(-static_cast<pid_t>(group), 0) == 0;
}

TEST(PipeCollector, KeepsTheBeginningOfEachStreamUpToItsLimit)
{
    // The limit of 4 bytes holds for each stream separately. "ab" and "cd" fill stdout exactly,
    // "xyz" and "uvw" leave "xyzu" on stderr, and the later "e" adds no byte but marks stdout as
    // cut.
    PipeCollector collector(4);
    collector.appendStdout("ab");
    collector.appendStdout("cd");
    EXPECT_FALSE(collector.outputWasTruncated()) << "a chunk that fits exactly is not a cut";
    collector.appendStderr("xyz");
    collector.appendStderr("uvw");
    collector.appendStdout("e");
    EXPECT_EQ(collector.stdoutBytes(), "abcd");
    EXPECT_EQ(collector.stderrBytes(), "xyzu");
    EXPECT_TRUE(collector.stdoutCut());
    EXPECT_TRUE(collector.stderrCut());
    EXPECT_TRUE(collector.outputWasTruncated());
}

TEST(JobProcess, RunsTheCommandInALoginZshWithOnlyItsOwnEnvironment)
{
    test::TempHome home;
    // Set in the application's own environment, this variable must not reach the job; the loop
    // over the names below would report it.
    home.setEnv("VELMORA_TEST_LEAK", "leaked");
    // With both locale variables gone, the values seen by the job must be the defaults.
    home.unsetEnv("LANG");
    home.unsetEnv("LC_ALL");
    const ProcessOutcome outcome = runToEnd(QStringLiteral(R"(env; echo "script=$0"; readlink /proc/self/fd/0)"));
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->exitCode, 0);
    const QStringList lines = QString::fromUtf8(outcome.result->stdoutBytes).split(u'\n', Qt::SkipEmptyParts);

    // Names that the shell sets for itself, so they are allowed in addition to the four the job is
    // given.
    const QStringList zshOwn = {"LOGNAME", "SHLVL", "PWD", "OLDPWD", "PATH", "_"};
    QMap<QString, QString> env;
    for (const QString& line : lines) {
        // The script line also contains an equals sign but is not a variable, so it is left out by
        // its prefix.
        if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u"script=")) {
            env.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    EXPECT_EQ(env.value("HOME"), home.path());
    EXPECT_FALSE(env.value("USER").isEmpty());
    EXPECT_EQ(env.value("LANG"), "ja_JP.UTF-8");
    EXPECT_EQ(env.value("LC_ALL"), "ja_JP.UTF-8");
    EXPECT_TRUE(env.value("PATH").startsWith(home.path() + "/.local/bin:" + home.path() + "/.bun/bin:"));
    EXPECT_EQ(env.value("PWD"), home.path());
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        EXPECT_TRUE(QStringList({"HOME", "USER", "LANG", "LC_ALL"}).contains(it.key()) || zshOwn.contains(it.key()))
            << "unexpected variable " << it.key().toStdString();
    }
    EXPECT_TRUE(lines.contains("script=velmora"));
    // readlink is the command's last part, so its answer is the last line.
    EXPECT_EQ(lines.last(), "/dev/null") << "stdin must be the null device";
}

TEST(JobProcess, PassesTheApplicationsLocaleOnWhenSet)
{
    test::TempHome home;
    // Two different values show that neither variable is filled from the other.
    home.setEnv("LANG", "de_DE.UTF-8");
    home.setEnv("LC_ALL", "C.UTF-8");
    const ProcessOutcome outcome = runToEnd(QStringLiteral(R"(printf '%s|%s' "$LANG" "$LC_ALL")"));
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->stdoutBytes, "de_DE.UTF-8|C.UTF-8");
}

TEST(JobProcess, ReportsExitStatusAndSignalNumber)
{
    // A run ended by a signal reports the bare signal number, 9 for KILL and 11 for SEGV, without
    // the 128 that shells add. An exit code of 9 therefore looks the same as a kill.
    struct Case
    {
        const char* command;
        int exitCode;
    } cases[] = {
        {"true", 0},
        {"echo out; echo err >&2; exit 3", 3},
        {"kill -KILL $$", 9},
        {"kill -SEGV $$", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ProcessOutcome outcome = runToEnd(QString::fromUtf8(c.command));
        ASSERT_TRUE(outcome.result);
        EXPECT_EQ(outcome.result->exitCode, c.exitCode);
        EXPECT_FALSE(outcome.result->timedOut);
    }
    const ProcessOutcome both = runToEnd(QStringLiteral("echo out; echo err >&2"));
    EXPECT_EQ(both.result->stdoutBytes, "out\n");
    EXPECT_EQ(both.result->stderrBytes, "err\n");
}

TEST(JobProcess, RunsAsLeaderOfItsOwnProcessGroup)
{
    // Field 5 of the stat line is the process group id, and $$ is the shell's own id. Equal values
    // make the shell the leader of its group.
    const ProcessOutcome outcome = runToEnd(QStringLiteral("cut -d' ' -f5 /proc/$$/stat; echo $$"));
    ASSERT_TRUE(outcome.result);
    const QStringList lines = QString::fromUtf8(outcome.result->stdoutBytes).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], lines[1]);
    // The reported id is the shell's and thus also the group's, which lets groupAlive take it as a
    // group id.
    EXPECT_EQ(lines[1].toLongLong(), outcome.pid);
}

TEST(JobProcess, CapsEachStreamWhileTheJobKeepsWriting)
{
    // The default limits apply, and the 3145728 bytes written below must exceed the limit per
    // stream for the cut to happen.
    RunLimits limits;
    // Only a job whose pipe keeps being drained gets past the writer to its last line.
    const ProcessOutcome outcome =
        runToEnd(QStringLiteral("head -c 3145728 /dev/zero | tr '\\0' a; echo finished >&2"), limits);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->exitCode, 0);
    EXPECT_EQ(outcome.result->stdoutBytes.size(), limits.maxBytesPerStream);
    EXPECT_EQ(outcome.result->stdoutBytes.count('a'), limits.maxBytesPerStream);
    // The short stream is complete although the other was cut, so the cap neither stops the job
    // nor touches stderr.
    EXPECT_EQ(outcome.result->stderrBytes, "finished\n");
    EXPECT_TRUE(outcome.result->stdoutCut);
    EXPECT_FALSE(outcome.result->stderrCut);
    EXPECT_TRUE(outcome.result->outputWasTruncated());
}

TEST(JobProcess, TimeLimitStopsTheWholeGroupEvenWhenItIgnoresTerminate)
{
    RunLimits limits;
    // Terminate is sent after 1 s and ignored, so the kill follows 500 ms later, long before the
    // sleeps of 30 s end.
    limits.timeLimit = 1s;
    limits.killGrace = 500ms;
    // Both the shell and its background child ignore SIGTERM; only the group kill ends them.
    const ProcessOutcome outcome =
        runToEnd(QStringLiteral("trap '' TERM; echo started; sleep 30 & sleep 30; wait"), limits, QDir::homePath());
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->timedOut);
    // A run stopped by the time limit reports 124, not the number of the signal that ended it.
    EXPECT_EQ(outcome.result->exitCode, 124);
    EXPECT_EQ(outcome.result->stdoutBytes, "started\n");
    // Group members can take a moment to disappear after the result is reported, so their end is
    // waited for.
    EXPECT_TRUE(test::waitUntil([&] { return !groupAlive(outcome.pid); }, 3000))
        << "a member of the stopped run's group survived";
}

TEST(JobProcess, TimeLimitTerminatesChildrenThatObeyAtOnce)
{
    RunLimits limits;
    limits.timeLimit = 300ms;
    // The grace period is longer than the 5 s allowed below, so a run that waited for the kill, at
    // about 10.3 s, would fail the test.
    limits.killGrace = 10s;
    QElapsedTimer clock;
    clock.start();
    const ProcessOutcome outcome = runToEnd(QStringLiteral("sleep 30 & sleep 30"), limits);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->exitCode, 124);
    EXPECT_LT(clock.elapsed(), 5000) << "terminate alone should have ended the run";
    EXPECT_TRUE(test::waitUntil([&] { return !groupAlive(outcome.pid); }, 3000));
}

TEST(JobProcess, MissingWorkingFolderFailsToStart)
{
    test::TempHome home;
    // The folder is never created. The run must report this as a launch error with some text, and
    // not as a result with an exit code.
    const ProcessOutcome outcome = runToEnd(QStringLiteral("true"), {}, home.filePath("gone"));
    EXPECT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.launchError);
    EXPECT_FALSE(outcome.launchError->isEmpty());
}

} // namespace
} // namespace velmora

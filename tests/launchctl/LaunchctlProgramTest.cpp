/*
 * Runs the real launchctl program against a temporary home and checks it from outside: by exit
 * codes, by the text it prints, by the record files in the runtime folder and by what /proc shows
 * of the processes. The usual path is to write an agent plist, bootstrap it, read its state back
 * with print, then end it with bootout. Bootstrap, bootout and restarts leave work to a supervisor
 * process, so later states are polled with waitFor, while values read without polling must already
 * hold when the command returns. Several tests stop or kill parts of the process tree to show that
 * no job outlives its supervisor unnoticed and that no signal reaches the caller's own process
 * group.
 */
#include "LaunchctlFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>

namespace velmora::test {
namespace {

using Launchctl = LaunchctlFixture;

// The pid is read once, with no polling, so bootstrap may return only after the started job's pid
// is in the record. A bootstrap that returned earlier would make this test fail now and then.
TEST_F(Launchctl, Print_ShowsThePidRightAfterBootstrapAndRefusesASecondLoad)
{
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("a.plist")), QStringLiteral("test.print"),
                                     QStringLiteral("sleep 30"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    // The same query before the load gives 113, so the success below comes from the bootstrap and
    // not from leftover state.
    EXPECT_EQ(launchctl({QStringLiteral("print"), target(QStringLiteral("test.print"))}).code, 113);

    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    const LaunchctlResult printed = launchctl({QStringLiteral("print"), target(QStringLiteral("test.print"))});
    ASSERT_EQ(printed.code, 0);
    // The output ends in a newline. Without SkipEmptyParts the last element would be an empty
    // string and the check for the closing brace would fail.
    const QStringList lines = printed.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), target(QStringLiteral("test.print")) + QStringLiteral(" = {"));
    EXPECT_EQ(lines.at(1), QStringLiteral("\tpath = ") + plist);
    EXPECT_EQ(lines.last(), QStringLiteral("}"));
    EXPECT_GT(field(printed.out, QStringLiteral("pid")).toInt(), 1);
    EXPECT_EQ(field(printed.out, QStringLiteral("state")), QStringLiteral("running"));
    EXPECT_EQ(field(printed.out, QStringLiteral("last exit code")), QStringLiteral("(never exited)"));
    // Nested values sit one tab deeper than the fields. The field helper matches a single leading
    // tab, so an argument line cannot be taken for a top-level field.
    EXPECT_TRUE(printed.out.contains(QStringLiteral("\targuments = {\n\t\t/bin/sh\n\t\t-c\n\t\tsleep 30\n\t}\n")));

    // Loading a label that is already loaded is an error of its own, 37, and not a silent success
    // or a restart.
    const LaunchctlResult again = launchctl({QStringLiteral("bootstrap"), domain(), plist});
    EXPECT_EQ(again.code, 37);
    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.print"))}).code, 0);
}

// Each kind of failure has its own exit code, which scripts can tell apart: 64 for a malformed
// command or target, 112 for a domain that is not the caller's, 5 for a plist that cannot be
// loaded, and 3 or 113 for a label that is not loaded.
TEST_F(Launchctl, MalformedCommandsAndForeignDomains_GiveTheirExitCodes)
{
    // Well-formed up to the point where a key has no value, so it fails as a property list and not
    // just for a missing file.
    const QString bad = m_home.filePath(QStringLiteral("bad.plist"));
    writeFile(bad, "<plist><dict><key>Label</key></dict>");
    // A valid list with a valid label but nothing to run. It must be refused at load, not when the
    // job would first start.
    const QString noProgram = m_home.filePath(QStringLiteral("noprogram.plist"));
    writeFile(noProgram, "<plist version=\"1.0\"><dict><key>Label</key><string>x.y</string></dict></plist>");
    // writeAgent also puts this label on the list that TearDown walks. That is harmless: print
    // rejects the label with a nonzero code, so no bootout is tried and the final wait passes at
    // once.
    const QString badLabel = writeAgent(m_home.filePath(QStringLiteral("label.plist")), QStringLiteral("has space"),
                                        QStringLiteral("true"));
    // The foreign bootstrap row uses the broken plist on purpose: 112 instead of 5 shows that the
    // domain is judged before the file is. An unloaded label gives 3 from bootout but 113 from
    // print and kickstart. The rows with 999999 and 0 count on the tests running under some other
    // user id.
    const struct
    {
        QStringList arguments;
        int code;
    } cases[] = {
        {{}, 64},
        {{QStringLiteral("frobnicate")}, 64},
        {{QStringLiteral("print")}, 64},
        {{QStringLiteral("print"), domain()}, 64},
        {{QStringLiteral("print"), domain() + QStringLiteral("/bad label")}, 64},
        {{QStringLiteral("print"), domain() + QStringLiteral("/a/b")}, 64},
        {{QStringLiteral("print"), QStringLiteral("gui/999999/test.x")}, 112},
        {{QStringLiteral("print-disabled"), QStringLiteral("user/0")}, 112},
        {{QStringLiteral("bootstrap"), QStringLiteral("gui/999999"), bad}, 112},
        {{QStringLiteral("bootstrap"), domain(), QStringLiteral("relative.plist")}, 5},
        {{QStringLiteral("bootstrap"), domain(), bad}, 5},
        {{QStringLiteral("bootstrap"), domain(), noProgram}, 5},
        {{QStringLiteral("bootstrap"), domain(), badLabel}, 5},
        {{QStringLiteral("bootstrap"), domain(), m_home.filePath(QStringLiteral("missing.plist"))}, 5},
        {{QStringLiteral("bootout"), target(QStringLiteral("test.none"))}, 3},
        {{QStringLiteral("kickstart"), target(QStringLiteral("test.none"))}, 113},
        {{QStringLiteral("print"), target(QStringLiteral("test.none"))}, 113},
    };
    for (const auto& c : cases) {
        const LaunchctlResult result = launchctl(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
        // Errors go to stderr alone, so a script that captures stdout never mistakes a message for
        // data.
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.isEmpty());
    }
    // The full text is compared once, newline included, because callers may match on the wording
    // as well as on the code.
    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.none"))}).err,
              QStringLiteral("Boot-out failed: 3: No such process\n"));
}

// A binary list with a date its XML form cannot hold (year 29660) is refused where it is read, naming the
// date and its key, before any record or supervisor exists: the supervisor reads the job back from XML.
TEST_F(Launchctl, Bootstrap_OfABinaryListWithADatePastYear9999IsRefusedNamingIt)
{
    const QString label = QStringLiteral("test.plist.far-date");
    // The plist is copied rather than written by writeAgent, so the label has to be registered by
    // hand for TearDown to cover it.
    m_labels.append(label);
    const QString plist = m_home.filePath(QStringLiteral("far-date.plist"));
    const QString seed = qEnvironmentVariable("VELMORA_SOURCE_DIR") + u"/fuzz/corpus/plist/binary-date-past-9999";
    // With the variable unset the seed path starts at /fuzz and the copy fails. The assertion then
    // stops the test here, before a missing plist could also produce a 5 below.
    ASSERT_TRUE(QFile::copy(seed, plist)) << seed.toStdString() << " (is VELMORA_SOURCE_DIR set?)";

    const LaunchctlResult result = launchctl({QStringLiteral("bootstrap"), domain(), plist});
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(result.err, QStringLiteral("Bootstrap failed: 5: Input/output error: ") + plist
                              + QStringLiteral(": binary property list has a date past year 9999: "
                                               "29660-03-14T15:09:26Z (key \"When\")\n"));
    // Print reports what is loaded, and the file check after it looks at the disk itself: the
    // refused bootstrap must leave neither a job nor a record.
    EXPECT_EQ(launchctl({QStringLiteral("print"), target(label)}).code, 113);
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("run/velmora-launchd/jobs/")) + label + u".json"));
}

// Disable and enable work on labels that were never loaded, and they are kept apart from the job
// records, so they outlive the runtime folder.
TEST_F(Launchctl, Overrides_DisableBlocksBootstrapAndPersistAcrossANewRuntimeFolder)
{
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("o.plist")), QStringLiteral("test.override"),
                                     QStringLiteral("sleep 30"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("disable"), target(QStringLiteral("test.override"))}).code, 0);
    // Set second but expected first in the listing below, which shows that the listing does not
    // follow the order of the commands.
    ASSERT_EQ(launchctl({QStringLiteral("enable"), target(QStringLiteral("b.enabled"))}).code, 0);
    const LaunchctlResult refused = launchctl({QStringLiteral("bootstrap"), domain(), plist});
    EXPECT_EQ(refused.code, 119);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Service is disabled")));

    // A new login gets a fresh runtime folder; the overrides live in the state folder.
    QDir(m_home.path()).mkpath(QStringLiteral("run2"));
    // Nothing is loaded under the first runtime folder, since its only bootstrap was refused.
    // TearDown, which sees just the new folder, therefore misses no job.
    m_home.setEnv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run2")).toUtf8());
    const LaunchctlResult listed = launchctl({QStringLiteral("print-disabled"), domain()});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.out, QStringLiteral("disabled services = {\n\t\"b.enabled\" => enabled\n"
                                         "\t\"test.override\" => disabled\n}\n"));

    // Enable replaces the stored disable, and the same unchanged plist that gave 119 now loads.
    ASSERT_EQ(launchctl({QStringLiteral("enable"), target(QStringLiteral("test.override"))}).code, 0);
    EXPECT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.override"))}).code, 0);
}

// Damaged state must stop a command. If it were read as empty, a disabled service would silently
// count as enabled, and the next write would destroy what was there.
TEST_F(Launchctl, BrokenState_IsReportedNeverTakenAsEmpty)
{
    // Valid JSON of the wrong kind: an array where an object is needed. A check for parse errors
    // alone would let it through.
    writeFile(m_home.filePath(QStringLiteral("state/velmora-launchd/overrides.json")), "[\"not an object\"]");
    EXPECT_EQ(launchctl({QStringLiteral("print-disabled"), domain()}).code, 1);
    EXPECT_EQ(launchctl({QStringLiteral("enable"), target(QStringLiteral("test.x"))}).code, 1);
    // The failed enable must leave the file byte for byte as it was, so that it can still be
    // repaired by hand.
    EXPECT_EQ(readFile(m_home.filePath(QStringLiteral("state/velmora-launchd/overrides.json"))),
              QByteArray("[\"not an object\"]"));

    // A runtime folder that is a file is not ours to use.
    writeFile(m_home.filePath(QStringLiteral("other-run/velmora-launchd")), "x");
    // No label was registered in this test, so TearDown does not depend on this unusable runtime
    // folder.
    m_home.setEnv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("other-run")).toUtf8());
    const LaunchctlResult result = launchctl({QStringLiteral("print"), target(QStringLiteral("test.x"))});
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("not a directory"))) << result.err.toStdString();
}

// Three ways for a run to end, all without KeepAlive, so the run count stays at 1 and the recorded
// values hold still while they are read.
TEST_F(Launchctl, ExitCodes_NormalSignalAndSpawnFailureAreRecorded)
{
    const QString guard = writeAgent(m_home.filePath(QStringLiteral("g.plist")), QStringLiteral("test.guard"),
                                     QStringLiteral("echo 'port busy' >&2; exit 78"),
                                     QStringLiteral("<key>RunAtLoad</key><true/><key>StandardErrorPath</key><string>")
                                         + m_home.filePath(QStringLiteral("guard.err")) + QStringLiteral("</string>"));
    // The shell signals itself. Death by a signal is recorded the way shells do it, as 128 plus
    // the signal number: SIGSEGV is 11, so 128 + 11 = 139.
    const QString crash = writeAgent(m_home.filePath(QStringLiteral("c.plist")), QStringLiteral("test.crash"),
                                     QStringLiteral("kill -SEGV $$"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    // The script would exit 0 if it ever ran, so a 78 here can come only from the failure to enter
    // the working folder.
    const QString noFolder = writeAgent(m_home.filePath(QStringLiteral("f.plist")), QStringLiteral("test.nofolder"),
                                        QStringLiteral("true"),
                                        QStringLiteral("<key>RunAtLoad</key><true/><key>WorkingDirectory</key>"
                                                       "<string>/nonexistent/folder</string>"));
    for (const QString& plist : {guard, crash, noFolder}) {
        ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    }
    const struct
    {
        const char* label;
        const char* code;
    } expected[] = {{"test.guard", "78"}, {"test.crash", "139"}, {"test.nofolder", "78"}};
    // The run count is the one value polled for. Once it reads 1, exit code, state and the missing
    // pid are expected without further waiting, so a run must be counted when it has ended and not
    // when it starts. The failed start counts as a run too.
    for (const auto& e : expected) {
        const QString label = QString::fromLatin1(e.label);
        EXPECT_TRUE(waitFor([&] { return printField(label, QStringLiteral("runs")) == QStringLiteral("1"); })) << e.label;
        EXPECT_EQ(printField(label, QStringLiteral("last exit code")), QString::fromLatin1(e.code)) << e.label;
        EXPECT_EQ(printField(label, QStringLiteral("state")), QStringLiteral("not running")) << e.label;
        // The field helper gives an empty string for a line that is not there, so a finished job
        // must not go on showing its old pid.
        EXPECT_TRUE(printField(label, QStringLiteral("pid")).isEmpty()) << e.label;
    }
    // One line exactly: stderr went to the file named in the plist, and the job ran once.
    EXPECT_EQ(readFile(m_home.filePath(QStringLiteral("guard.err"))), QByteArray("port busy\n"));
}

TEST_F(Launchctl, Kickstart_RunsALoadedJobAgainAndLeavesARunningOneAlone)
{
    const QString runs = m_home.filePath(QStringLiteral("runs.txt"));
    // Each run appends one line, which gives a count independent of the one launchctl keeps. The
    // single quotes keep the path one word for the shell.
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("k.plist")), QStringLiteral("test.kick"),
                                     QStringLiteral("echo run >> '") + runs + QStringLiteral("'"),
                                     QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    // The first run has to be over before the kickstart, because a kickstart of a running job
    // leaves it alone and the second run would never come.
    ASSERT_TRUE(waitFor([&] { return printField(QStringLiteral("test.kick"), QStringLiteral("runs")) == u"1"; }));
    ASSERT_EQ(launchctl({QStringLiteral("kickstart"), target(QStringLiteral("test.kick"))}).code, 0);
    ASSERT_TRUE(waitFor([&] { return printField(QStringLiteral("test.kick"), QStringLiteral("runs")) == u"2"; }));
    EXPECT_EQ(readFile(runs), QByteArray("run\nrun\n"));

    const QString sleeper = writeAgent(m_home.filePath(QStringLiteral("s.plist")), QStringLiteral("test.sleeper"),
                                       QStringLiteral("sleep 30"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), sleeper}).code, 0);
    const QString pid = printField(QStringLiteral("test.sleeper"), QStringLiteral("pid"));
    EXPECT_EQ(launchctl({QStringLiteral("kickstart"), target(QStringLiteral("test.sleeper"))}).code, 0);
    // The same pid before and after shows that the successful kickstart neither restarted the job
    // nor started a second copy.
    EXPECT_EQ(printField(QStringLiteral("test.sleeper"), QStringLiteral("pid")), pid);
}

// The plist has no RunAtLoad, so KeepAlive alone must bring about the first start as well as the
// restarts.
TEST_F(Launchctl, KeepAlive_RestartsAfterTheThrottle)
{
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("r.plist")), QStringLiteral("test.restart"),
                                     QStringLiteral("exit 3"),
                                     QStringLiteral("<key>KeepAlive</key><true/><key>ThrottleInterval</key>"
                                                    "<integer>1</integer>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    // The count keeps rising between two polls, so an exact 3 could be missed; at least 3 cannot.
    // With a throttle of one second, three runs fit well within the 20 seconds of waitFor.
    EXPECT_TRUE(waitFor([&] { return printField(QStringLiteral("test.restart"), QStringLiteral("runs")).toInt() >= 3; }));
    EXPECT_EQ(printField(QStringLiteral("test.restart"), QStringLiteral("last exit code")), QStringLiteral("3"));
}

TEST_F(Launchctl, Bootout_OfAJobIgnoringTermReturnsAtOnceAndKillsAfterExitTimeOut)
{
    // An ignored signal stays ignored in the programs the shell starts, so the sleeps survive
    // SIGTERM as well and only SIGKILL ends the group. The timeout of 2 seconds leaves time to
    // observe the stopping state below.
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("t.plist")), QStringLiteral("test.stubborn"),
                                     QStringLiteral("trap '' TERM; while :; do sleep 1; done"),
                                     QStringLiteral("<key>RunAtLoad</key><true/><key>ExitTimeOut</key>"
                                                    "<integer>2</integer>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    // Taken before the bootout, because the record that holds the pid disappears with the job.
    const pid_t pid = printField(QStringLiteral("test.stubborn"), QStringLiteral("pid")).toInt();
    ASSERT_GT(pid, 1);
    ASSERT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.stubborn"))}).code, 0);
    // Still listed while it stops, then gone once the supervisor killed the group.
    EXPECT_TRUE(waitFor([&] { return printField(QStringLiteral("test.stubborn"), QStringLiteral("state")) == u"stopping"; }));
    EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(QStringLiteral("test.stubborn"))}).code == 113; }));
    // Signal 0 sends nothing and just tests whether the pid exists. A zombie still exists for
    // kill, so this turns true only after the process has been reaped.
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }));
}

// SIGKILL gives the supervisor no chance to clean up, so something outside it has to notice its
// death and end the job's group.
TEST_F(Launchctl, KilledSupervisor_TakesTheJobsWholeProcessGroupWithIt)
{
    // The shell and its two background sleeps make three processes, so killing just the job's own
    // pid would leave two behind.
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("st.plist")), QStringLiteral("test.stale"),
                                     QStringLiteral("sleep 300 & sleep 300 & wait"),
                                     QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    const QString record = m_home.filePath(QStringLiteral("run/velmora-launchd/jobs/test.stale.json"));
    const QJsonObject json = QJsonDocument::fromJson(readFile(record)).object();
    const pid_t supervisor = json.value(QStringLiteral("supervisor")).toInt();
    const pid_t job = json.value(QStringLiteral("pid")).toInt();
    ASSERT_GT(supervisor, 1);
    ASSERT_GT(job, 1);
    // A failed ASSERT returns from the test at once. The scope guard still runs then and kills
    // what is left of the group, and it does nothing once the group is empty.
    const auto leftovers = qScopeGuard([&] { endGroup(job); });
    // The job's pid doubles as its group id. The wait lets the shell start both sleeps first; an
    // earlier kill could pass without ever having had children to end.
    ASSERT_TRUE(waitFor([&] { return groupMembers(job).size() == 3; }));

    ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
    EXPECT_TRUE(waitFor([&] { return groupMembers(job).isEmpty(); })) << groupMembers(job).size() << " left";
    EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(QStringLiteral("test.stale"))}).code == 113; }));
    // The record names a supervisor that no longer runs, so the label counts as not loaded, and by
    // now the stale file must be gone.
    EXPECT_EQ(launchctl({QStringLiteral("bootout"), target(QStringLiteral("test.stale"))}).code, 3);
    EXPECT_FALSE(QFile::exists(record));

    // The leftover state must not block the label: the same plist loads again and gets a new
    // process.
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    const pid_t again = printField(QStringLiteral("test.stale"), QStringLiteral("pid")).toInt();
    EXPECT_GT(again, 1);
    EXPECT_NE(again, job);
}

// With no supervisor and no guard left, nothing ends the job until another launchctl call meets
// the stale record. Whichever verb comes first must stop the orphan, and none may start a second
// copy beside it.
TEST_F(Launchctl, OrphanedJob_IsStoppedByTheNextCommandAndNeverRunsTwice)
{
    // Supervisor and guard both gone (killed together): the record is stale, its job still running.
    const struct
    {
        const char* verb;
        // Bootout succeeds because there was a job to stop, bootstrap refuses with 37 because the
        // old job still runs, and print succeeds and shows the job as stopping.
        int code;
    } cases[] = {{"bootout", 0}, {"bootstrap", 37}, {"print", 0}};
    for (const auto& c : cases) {
        const QString verb = QString::fromLatin1(c.verb);
        const QString label = QStringLiteral("test.orphan.") + verb;
        const QString plist = writeAgent(m_home.filePath(label + QStringLiteral(".plist")), label,
                                         QStringLiteral("sleep 300 & sleep 300 & wait"),
                                         QStringLiteral("<key>RunAtLoad</key><true/>"));
        ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
        const QJsonObject json = QJsonDocument::fromJson(
                                     readFile(m_home.filePath(QStringLiteral("run/velmora-launchd/jobs/") + label
                                                              + QStringLiteral(".json"))))
                                     .object();
        const pid_t supervisor = json.value(QStringLiteral("supervisor")).toInt();
        const pid_t job = json.value(QStringLiteral("pid")).toInt();
        ASSERT_GT(supervisor, 1);
        ASSERT_GT(job, 1);
        const auto leftovers = qScopeGuard([&] { endGroup(job); });
        ASSERT_TRUE(waitFor([&] { return groupMembers(job).size() == 3; }));
        QList<pid_t> others = runningChildren(supervisor);
        // The supervisor has two running children, the job and its guard. With the job removed,
        // the one that remains is the guard.
        others.removeAll(job);
        ASSERT_EQ(others.size(), 1) << c.verb;
        const pid_t guard = others.first();
        // The order matters. Stopping the supervisor keeps it from acting on the guard's death,
        // and killing the guard next means that nobody reacts when the supervisor dies. Killing
        // the supervisor first would let the guard end the group, as in the test above. SIGKILL
        // also works on a stopped process.
        ASSERT_EQ(::kill(supervisor, SIGSTOP), 0);
        ASSERT_EQ(::kill(guard, SIGKILL), 0);
        ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
        // A zombie counts as gone here, since the dead guard may stay one until its new parent
        // reaps it.
        ASSERT_TRUE(waitFor([&] { return !processInfo(supervisor).runs() && !processInfo(guard).runs(); }));
        // Confirms the starting point: all three job processes are still alive, so their end
        // further down is the work of the command under test.
        ASSERT_EQ(groupMembers(job).size(), 3) << c.verb;

        const QStringList arguments = verb == u"bootstrap" ? QStringList{verb, domain(), plist}
                                                           : QStringList{verb, target(label)};
        const LaunchctlResult result = launchctl(arguments);
        EXPECT_EQ(result.code, c.code) << c.verb << ": " << result.err.toStdString();
        if (verb == u"print") {
            EXPECT_EQ(field(result.out, QStringLiteral("state")), QStringLiteral("stopping"));
        }
        // The command may return before the group is dead, so both the processes and the listing
        // are polled. Only then can the label be loaded afresh.
        EXPECT_TRUE(waitFor([&] { return groupMembers(job).isEmpty(); })) << c.verb;
        EXPECT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(label)}).code == 113; })) << c.verb;
        ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0) << c.verb;
        EXPECT_NE(printField(label, QStringLiteral("pid")).toInt(), job);
    }
}

// Both pids in such a record read as 0, and kill with pid 0 signals the whole process group of the
// caller. The commands must therefore wait for the start to settle and never use those pids.
TEST_F(Launchctl, BootoutAndKickstart_OfAJobStillStartingNeverSignalTheCallersGroup)
{
    // What a bootstrap leaves between writing the record and handing it to the supervisor it starts:
    // a record without a supervisor pid, its job lock held.
    const QString jobs = m_home.filePath(QStringLiteral("run/velmora-launchd/jobs"));
    // No launchctl call has run yet in this home, so the test makes the jobs folder itself.
    ASSERT_TRUE(QDir().mkpath(jobs));
    const QString record = jobs + QStringLiteral("/test.starting.json");
    const QString lockPath = jobs + QStringLiteral("/test.starting.lock");
    const struct
    {
        const char* verb;
        int code;
    } cases[] = {{"bootout", 3}, {"kickstart", 113}};
    for (const auto& c : cases) {
        // The state is set up anew for each verb, because the end of each round removes the record
        // and the lock file.
        writeFile(record, R"({"label":"test.starting","path":"/a.plist","plist":"","supervisor":0,"pid":null,)"
                          R"("lastExitCode":null,"runs":0,"stopping":false})");
        // A flock belongs to the open file and is shared by inherited descriptors. Without
        // O_CLOEXEC the launched processes could keep the lock alive after the close below, and
        // the command would wait on it in vain.
        const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        const auto call = startGrouped({QString::fromLatin1(c.verb), target(QStringLiteral("test.starting"))});
        // It waits for the start to settle rather than answering at once.
        EXPECT_FALSE(call->process->waitForFinished(1000)) << c.verb;
        // The bootstrap gives up on its supervisor: record and lock go.
        QFile::remove(record);
        // The lock is released last, by the close. A command that was waiting for it then finds
        // the record already gone and answers as for a label that is not loaded.
        QFile::remove(lockPath);
        ::close(lock);
        const LaunchctlResult result = call->finish();
        EXPECT_EQ(result.code, c.code) << c.verb << ": " << result.err.toStdString();
        // The sentinel shares the command's process group, so it would have died from a signal
        // sent to pid 0.
        EXPECT_TRUE(call->sentinelRuns()) << c.verb << " signalled its caller's process group";
    }
}

// Here the bootstrap is real, and its timing against the second command is left to chance, unlike
// the fixed state in the test above.
TEST_F(Launchctl, BootoutAndKickstart_RacingABootstrapNeverSignalTheCallersGroup)
{
    const QString label = QStringLiteral("test.race");
    const QString plist = writeAgent(m_home.filePath(QStringLiteral("race.plist")), label, QStringLiteral("sleep 30"),
                                     QStringLiteral("<key>RunAtLoad</key><true/>"));
    const struct
    {
        const char* verb;
        int notLoaded;
    } cases[] = {{"bootout", 3}, {"kickstart", 113}};
    for (const auto& c : cases) {
        // Each try lands somewhere in the bootstrap; what is checked holds wherever it lands.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QProcess bootstrap;
            // Starting does not wait for the program, so the grouped call below is launched while
            // the bootstrap is still at work.
            bootstrap.start(program(), {QStringLiteral("bootstrap"), domain(), plist});
            const auto call = startGrouped({QString::fromLatin1(c.verb), target(label)});
            ASSERT_TRUE(bootstrap.waitForFinished(30000));
            const LaunchctlResult result = call->finish();
            ASSERT_TRUE(call->sentinelRuns()) << c.verb << " signalled its caller's process group, try " << attempt;
            // Either the command found the job loaded and did its work, or it came too early or
            // too late and says so. Any other code means it tripped over a half-written state.
            EXPECT_TRUE(result.code == 0 || result.code == c.notLoaded)
                << c.verb << " answered " << result.code << ": " << result.err.toStdString();
            // The bootstrap must report success even when a bootout arrives in the middle of it.
            EXPECT_EQ(bootstrap.exitCode(), 0) << QString::fromUtf8(bootstrap.readAllStandardError()).toStdString();
            // The result is ignored on purpose: after a bootout that won the race there may be
            // nothing left to end. The wait that follows is needed, since a label still listed
            // would make the next bootstrap fail with 37.
            launchctl({QStringLiteral("bootout"), target(label)});
            ASSERT_TRUE(waitFor([&] { return launchctl({QStringLiteral("print"), target(label)}).code == 113; }));
        }
    }
}

TEST_F(Launchctl, Print_EscapesAPathThatWouldForgeALine)
{
    // The folder name carries a newline and a tab followed by text that looks like a field, and it
    // ends in a backslash. Printed raw, it would add a second path line to the output.
    const QString folder = m_home.filePath(QStringLiteral("evil\n\tpath = /forged\\"));
    const QString plist = writeAgent(folder + QStringLiteral("/e.plist"), QStringLiteral("test.escape"),
                                     QStringLiteral("sleep 30"), QStringLiteral("<key>RunAtLoad</key><true/>"));
    ASSERT_EQ(launchctl({QStringLiteral("bootstrap"), domain(), plist}).code, 0);
    const QString out = launchctl({QStringLiteral("print"), target(QStringLiteral("test.escape"))}).out;
    // Newline and tab come out as a backslash and a letter, and the backslash itself is doubled,
    // so the printed form stays unambiguous.
    EXPECT_EQ(field(out, QStringLiteral("path")),
              m_home.filePath(QStringLiteral("evil\\n\\tpath = /forged\\\\/e.plist")));
    // The field helper stops at its first match and would miss a forged line further down, so the
    // real line starts are counted too.
    EXPECT_EQ(out.count(QStringLiteral("\n\tpath = ")), 1);
}

// The login pass reads the LaunchAgents folder of the home. An override from enable or disable
// wins over the Disabled key in the plist, and one broken file must not keep the others from
// loading.
TEST_F(Launchctl, Login_LoadsOnlyEnabledValidAgents)
{
    const QString agents = m_home.filePath(QStringLiteral("Library/LaunchAgents/"));
    writeAgent(agents + QStringLiteral("a.plist"), QStringLiteral("test.login.on"), QStringLiteral("sleep 30"),
               QStringLiteral("<key>RunAtLoad</key><true/>"));
    writeAgent(agents + QStringLiteral("b.plist"), QStringLiteral("test.login.off"), QStringLiteral("sleep 30"),
               QStringLiteral("<key>RunAtLoad</key><true/>"));
    // This agent and the next differ in label alone. The enable override below is what gets the
    // second one loaded.
    writeAgent(agents + QStringLiteral("c.plist"), QStringLiteral("test.login.key"), QStringLiteral("sleep 30"),
               QStringLiteral("<key>Disabled</key><true/>"));
    writeAgent(agents + QStringLiteral("d.plist"), QStringLiteral("test.login.forced"), QStringLiteral("sleep 30"),
               QStringLiteral("<key>Disabled</key><true/>"));
    writeFile(agents + QStringLiteral("e.plist"), "not a plist");
    ASSERT_EQ(launchctl({QStringLiteral("disable"), target(QStringLiteral("test.login.off"))}).code, 0);
    ASSERT_EQ(launchctl({QStringLiteral("enable"), target(QStringLiteral("test.login.forced"))}).code, 0);

    // Success is expected although e.plist cannot be parsed.
    EXPECT_EQ(launchctl({QStringLiteral("__login")}).code, 0);
    const struct
    {
        const char* label;
        int code;
    } expected[] = {{"test.login.on", 0}, {"test.login.off", 113}, {"test.login.key", 113}, {"test.login.forced", 0}};
    // A code of 0 means loaded, not running: the forced agent has no RunAtLoad and is still
    // expected to be listed.
    for (const auto& e : expected) {
        EXPECT_EQ(launchctl({QStringLiteral("print"), target(QString::fromLatin1(e.label))}).code, e.code) << e.label;
    }
    // Already loaded agents are skipped, not reported.
    EXPECT_EQ(launchctl({QStringLiteral("__login")}).code, 0);
}

} // namespace
} // namespace velmora::test

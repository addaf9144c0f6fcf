/*
 * Runs the file helpers against real files, links, folders and FIFOs in a temporary home, checking
 * contents, modes and error texts. The later tests show that a FIFO is recognised without being
 * opened. They put a shell writer to sleep in its open, look at the FIFO, and only then open it as
 * the real reader to see that the writer had waited. One of them repeats the looking in a child
 * process where /proc is hidden and sends the findings back through a pipe.
 */
#include "core/files/AtomicFile.h"
#include "core/files/Paths.h"
#include "core/files/RegularFile.h"
#include "support/FifoWatchdog.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

TEST(AtomicFile, ReplacesContentsWithModeAndLeavesNoTemporaryFile)
{
    test::TempHome home;
    const QString target = home.filePath(QStringLiteral("settings.json"));
    // Old contents and mode 0644 both differ from what is written next, so a replacement that kept
    // either would show.
    test::writeFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0644);

    // An empty string means success; on failure the returned text describes the error.
    ASSERT_EQ(writeFileAtomically(target, "new contents", 0600), QString());
    EXPECT_EQ(test::readFile(target), QByteArray("new contents"));
    EXPECT_EQ(test::fileMode(target), 0600u);
    // Hidden files are listed too, since a leftover temporary file could have a name starting with
    // a dot.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt)
{
    test::TempHome home;
    const QString victim = home.filePath(QStringLiteral("victim"));
    test::writeFile(victim, "keep");
    const QString link = home.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);

    // The name itself is replaced: "link" becomes a regular file. Writing through it would have
    // turned the "keep" in victim into "mine".
    ASSERT_EQ(writeFileAtomically(link, "mine"), QString());
    EXPECT_EQ(test::readFile(victim), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(AtomicFile, FailsWithDescriptionWhenFolderIsAFile)
{
    test::TempHome home;
    // A regular file where the parent folder should be makes creating anything below it
    // impossible.
    test::writeFile(home.filePath(QStringLiteral("blocker")), "x");
    const QString error = writeFileAtomically(home.filePath(QStringLiteral("blocker/file")), "data");
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrivateFolders, CreatesMissingComponentsAs0700AndKeepsExistingModes)
{
    test::TempHome home;
    const QString existing = home.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ::chmod(QFile::encodeName(existing).constData(), 0755);
    // 0077 ^ 0777 is 0700, a mask that removes all owner bits: a plain mkdir with mode 0700 would
    // yield 0000. The mask belongs to the whole process, so it is put back before the first
    // assertion can leave the test.
    const mode_t oldMask = ::umask(0077 ^ 0777); // a hostile umask must not leak into the new folders
    const QString error = createPrivateFolders(existing + QStringLiteral("/a/b"));
    ::umask(oldMask);
    ASSERT_EQ(error, QString());
    // Only folders that had to be created become 0700; the one already there keeps its 0755.
    EXPECT_EQ(test::fileMode(existing), 0755u);
    EXPECT_EQ(test::fileMode(existing + QStringLiteral("/a")), 0700u);
    EXPECT_EQ(test::fileMode(existing + QStringLiteral("/a/b")), 0700u);
}

TEST(PrivateFolders, FailsBelowARegularFile)
{
    test::TempHome home;
    test::writeFile(home.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(createPrivateFolders(home.filePath(QStringLiteral("file/sub"))).isEmpty());
}

// A tilde counts only at the start, so "/abs/~/x" stays as it is. "~" alone means the temporary
// home, while "~root" is looked up as a user, and the row expects that home to be /root. The name
// of an unknown user is left unexpanded.
TEST(Paths, ExpandsLeadingTildeOnly)
{
    test::TempHome home;
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("~"), home.path()},
        {QStringLiteral("~/db"), home.path() + QStringLiteral("/db")},
        {QStringLiteral("/abs/~/x"), QStringLiteral("/abs/~/x")},
        {QStringLiteral("rel"), QStringLiteral("rel")},
        {QStringLiteral("~root/x"), QStringLiteral("/root/x")},
        {QStringLiteral("~no-such-user-velmora/x"), QStringLiteral("~no-such-user-velmora/x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(expandTilde(c.in), c.out);
    }
}

// The limit is inclusive: the 8 bytes of "contents" are read with limit 8 and are TooLarge with 7.
// Links are judged by their target, so a link to a FIFO is NotRegular. A path below a regular file
// counts as Missing, just like an absent one. /dev/zero never ends, so it has to be refused by its
// type and not by reading up to the limit.
TEST(RegularFile, ReadsOnlyRegularFilesAndNeverWaitsOnAnythingElse)
{
    test::TempHome home;
    const QString regular = home.filePath(QStringLiteral("regular"));
    test::writeFile(regular, "contents");
    const QString fifo = home.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(test::makeFifo(fifo));
    const QString fifoLink = home.filePath(QStringLiteral("fifo-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(fifoLink).constData()), 0);
    const QString regularLink = home.filePath(QStringLiteral("regular-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(regular).constData(), QFile::encodeName(regularLink).constData()), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder")));

    using S = RegularFileRead::Status;
    const struct
    {
        QString path;
        qint64 limit;
        S status;
        QByteArray bytes;
    } cases[] = {
        {regular, 8, S::Read, "contents"},
        {regularLink, 100, S::Read, "contents"},
        {regular, 7, S::TooLarge, {}},
        {home.filePath(QStringLiteral("missing")), 100, S::Missing, {}},
        {home.filePath(QStringLiteral("regular/below")), 100, S::Missing, {}},
        {home.filePath(QStringLiteral("folder")), 100, S::Folder, {}},
        {fifo, 100, S::NotRegular, {}},
        {fifoLink, 100, S::NotRegular, {}},
        {QStringLiteral("/dev/zero"), 100, S::NotRegular, {}},
    };
    // Set up before the first read, because a reader that opened the FIFO would block there with
    // nobody writing.
    const test::FifoWatchdog watchdog({fifo});
    for (const auto& c : cases) {
        const RegularFileRead read = readRegularFile(c.path, c.limit);
        EXPECT_EQ(read.status, c.status) << c.path.toStdString();
        EXPECT_EQ(read.bytes, c.bytes) << c.path.toStdString();
        EXPECT_EQ(read.ok(), c.status == S::Read);
        // Each failed read has to name the path it was asked for.
        if (!read.ok()) {
            EXPECT_TRUE(read.description(c.path).contains(c.path));
        }
    }
    EXPECT_FALSE(watchdog.fired()) << "the reader waited on the FIFO";
}

namespace {

/** Starts a shell that writes "waited" into `fifo` and waits until it is asleep in the FIFO's open. */
bool startWriterAsleepInItsOpen(QProcess& writer, const QString& fifo)
{
    // The shell opens the redirection before printf runs, and opening a FIFO for writing blocks
    // until a reader comes. Passing the path as $0 keeps it out of the script text, so it needs no
    // quoting.
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf waited > \"$0\""), fifo});
    if (!writer.waitForStarted()) {
        return false;
    }
    // Asleep: the shell does nothing but open the FIFO before it writes.
    return test::waitUntil([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(writer.processId()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray text = stat.readAll();
        // The state letter follows the command name in parentheses, as in "4242 (sh) S 1". The
        // last ')' is searched because the name may contain one itself, and adding 2 skips it and
        // the space.
        return text.mid(text.lastIndexOf(')') + 2, 1) == "S";
    }, 20000);
}

/** Opens `fifo` as its reader, lets the writer finish and checks that it wrote all it had, alive to the end. */
void expectWriterStillWaited(QProcess& writer, const QString& fifo)
{
    // O_NONBLOCK lets this open return at once even if the writer is already gone, so a failure
    // shows up in the checks below and not as a hang. If the writer is still waiting, this open
    // releases it.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Waiting before reading is possible because six bytes fit into the pipe, and the open reader
    // keeps them there after the writer exits.
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << "released before its reader came, the writer died of SIGPIPE";
    // Zero filled and longer than the six bytes expected, so the text is terminated when it is
    // turned into a QByteArray.
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer), QByteArray("waited"));
    ::close(reader);
}

/**
 * Runs `body` in a child process whose mount namespace has an empty folder over /proc, as in a chroot or a
 * minimal container, and returns what it wrote; nothing where this machine cannot make such a namespace.
 */
std::optional<QByteArray> withoutProc(const std::function<QByteArray()>& body)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    // Read before unshare: in a new user namespace without a map, getuid and getgid return the
    // overflow id, not the real one.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The kernel takes each map in one write, so a short write counts as failure. For uid 1000
        // the text is "0 1000 1": id 0 inside stands for 1000 outside, for one id. An unprivileged
        // process has to deny setgroups before it may write gid_map. The mounts are then made
        // private so that the tmpfs over /proc does not spread to other namespaces.
        const auto writeAll = [](const char* path, const QByteArray& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd >= 0) {
                ::close(fd);
            }
            return written;
        };
        // A user namespace of its own lets the child mount without privileges; the maps need /proc, so first.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeAll("/proc/self/setgroups", "deny")
            || !writeAll("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !writeAll("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::access("/proc/self", F_OK) == 0) {
            ::_exit(77);
        }
        // Runs in a copy of the parent's memory, so changes to captured variables are lost and
        // only the returned bytes get back.
        const QByteArray report = body();
        // A report larger than the pipe blocks here until the parent reads, which it does before
        // waiting for the child.
        const bool written = ::write(channel[1], report.constData(), size_t(report.size())) == report.size();
        // _exit: the sanitizers' end-of-process checks read /proc, which is gone here.
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its writing end by now; if it stayed open, the read loop would never
    // see the end of the data.
    if (child < 0) {
        ::close(channel[0]);
        return std::nullopt;
    }
    QByteArray report;
    char buffer[4096];
    // Ends on 0, when the child has exited and the pipe is drained. Draining comes before waitpid,
    // because a child blocked on a full pipe would never exit.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno != EINTR) {
            break;
        }
        // An interrupted read returns -1, which is clamped to 0 so that nothing is appended and
        // the loop tries again.
        report.append(buffer, std::max<ssize_t>(count, 0));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 77 only when the namespace could not be set up, which means "cannot be
    // tested here" and not a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    // Does not stop the function: the report is still returned, so the caller's comparison can
    // show how far the child got.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child without /proc ended with " << status;
    return report;
}

} // namespace

// A writer waiting in its open for the FIFO's reader keeps waiting while the FIFO is looked at: it is judged
// without being opened, so this process is never its reader for a moment, which would let the writer go
// ahead into a pipe nobody reads and die of SIGPIPE. The real reader then gets what it wrote.
TEST(RegularFile, AWriterWaitingForTheFifosReaderKeepsWaitingWhileItIsLookedAt)
{
    test::TempHome home;
    const QString fifo = home.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(test::makeFifo(fifo));
    const QString link = home.filePath(QStringLiteral("fifo-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(link).constData()), 0);
    const test::FifoWatchdog watchdog({fifo}, std::chrono::seconds(60), test::FifoEnd::Writing);

    QProcess writer;
    // The writer must already be asleep, or a short opening of the FIFO by the calls below could
    // pass unnoticed.
    ASSERT_TRUE(startWriterAsleepInItsOpen(writer, fifo));
    // Both the FIFO and a link to it are tried with both functions, since each could open it in
    // its own way.
    for (const QString& path : {fifo, link}) {
        EXPECT_EQ(readRegularFile(path, 100).status, RegularFileRead::Status::NotRegular) << path.toStdString();
        EXPECT_EQ(openRegularFile(path).status, RegularFileRead::Status::NotRegular) << path.toStdString();
    }
    // Has to come last: opening the reading end here is what lets the writer go.
    expectWriterStillWaited(writer, fifo);
    EXPECT_FALSE(watchdog.fired());
}

// Where /proc is not mounted, a regular file is still read and a FIFO still refused without being opened:
// its waiting writer goes on only for the real reader. What the reads say is true of each file.
TEST(RegularFile, WithoutProcARegularFileIsReadAndAFifosWaitingWriterKeepsWaiting)
{
    test::TempHome home;
    const QString regular = home.filePath(QStringLiteral("regular"));
    test::writeFile(regular, "contents");
    const QString regularLink = home.filePath(QStringLiteral("regular-link"));
    ASSERT_EQ(::symlink(QFile::encodeName(regular).constData(), QFile::encodeName(regularLink).constData()), 0);
    const QString fifo = home.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(test::makeFifo(fifo));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder")));
    const QString missing = home.filePath(QStringLiteral("missing"));
    const test::FifoWatchdog watchdog({fifo}, std::chrono::seconds(60), test::FifoEnd::Writing);
    QProcess writer;
    ASSERT_TRUE(startWriterAsleepInItsOpen(writer, fifo));

    // A failed expectation inside the child would not reach this process, so the findings are
    // written as text lines and compared here.
    const std::optional<QByteArray> report = withoutProc([&] {
        QByteArray lines;
        for (const QString& path : {regular, regularLink, fifo, home.filePath(QStringLiteral("folder")), missing}) {
            const RegularFileRead read = readRegularFile(path, 100);
            const OpenedRegularFile opened = openRegularFile(path);
            // Each line holds the file name, the status from both functions, the bytes and the
            // description. The home folder is replaced by "~" so that the text does not depend on
            // where the temporary folder lies.
            lines += QFileInfo(path).fileName().toUtf8() + ": " + QByteArray::number(int(read.status)) + ' '
                     + QByteArray::number(int(opened.status)) + ' ' + read.bytes + ' '
                     + read.description(path).toUtf8().replace(QFile::encodeName(home.path()), "~") + '\n';
        }
        return lines;
    });
    // Without a report no reader will be opened, so the writer would stay blocked; it is killed
    // and waited for before the test is skipped.
    if (!report) {
        writer.kill();
        writer.waitForFinished();
        GTEST_SKIP() << "this machine cannot hide /proc from a child (no user namespaces)";
    }
    using S = RegularFileRead::Status;
    // Prints one status twice because readRegularFile and openRegularFile have to agree on every
    // path.
    const auto line = [](const char* name, S status, const QByteArray& rest) -> QByteArray {
        return QByteArray(name) + ": " + QByteArray::number(int(status)) + ' ' + QByteArray::number(int(status))
               + ' ' + rest + '\n';
    };
    // The spaces matter: a successful read ends in "contents " before an empty description, and a
    // failed one starts with a space after its empty bytes.
    const QByteArray expected = line("regular", S::Read, "contents ") + line("regular-link", S::Read, "contents ")
                                + line("fifo", S::NotRegular, " ~/fifo is not a regular file")
                                + line("folder", S::Folder, " ~/folder is a folder, not a file")
                                + line("missing", S::Missing, " Cannot read ~/missing: No such file or directory");
    EXPECT_EQ(report->toStdString(), expected.toStdString());
    // The child shares the FIFO itself, not a copy, so an open made there would have released this
    // writer too.
    expectWriterStillWaited(writer, fifo);
    EXPECT_FALSE(watchdog.fired());
}

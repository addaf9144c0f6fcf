#include "core/files/AtomicFile.h"
#include "core/files/Paths.h"
#include "core/files/RegularFile.h"
#include "support/FifoWatchdog.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

TEST(AtomicFile, ReplacesContentsWithModeAndLeavesNoTemporaryFile)
{
    test::TempHome home;
    const QString target = home.filePath(QStringLiteral("settings.json"));
    test::writeFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0644);

    ASSERT_EQ(writeFileAtomically(target, "new contents", 0600), QString());
    EXPECT_EQ(test::readFile(target), QByteArray("new contents"));
    EXPECT_EQ(test::fileMode(target), 0600u);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

TEST(AtomicFile, ReplacesALinkInsteadOfWritingThroughIt)
{
    test::TempHome home;
    const QString victim = home.filePath(QStringLiteral("victim"));
    test::writeFile(victim, "keep");
    const QString link = home.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);

    ASSERT_EQ(writeFileAtomically(link, "mine"), QString());
    EXPECT_EQ(test::readFile(victim), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(AtomicFile, FailsWithDescriptionWhenFolderIsAFile)
{
    test::TempHome home;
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
    const mode_t oldMask = ::umask(0077 ^ 0777); // a hostile umask must not leak into the new folders
    const QString error = createPrivateFolders(existing + QStringLiteral("/a/b"));
    ::umask(oldMask);
    ASSERT_EQ(error, QString());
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
    const test::FifoWatchdog watchdog({fifo});
    for (const auto& c : cases) {
        const RegularFileRead read = readRegularFile(c.path, c.limit);
        EXPECT_EQ(read.status, c.status) << c.path.toStdString();
        EXPECT_EQ(read.bytes, c.bytes) << c.path.toStdString();
        EXPECT_EQ(read.ok(), c.status == S::Read);
        if (!read.ok()) {
            EXPECT_TRUE(read.description(c.path).contains(c.path));
        }
    }
    EXPECT_FALSE(watchdog.fired()) << "the reader waited on the FIFO";
}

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
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf waited > \"$0\""), fifo});
    ASSERT_TRUE(writer.waitForStarted());
    // Asleep: the shell does nothing but open the FIFO before it writes.
    ASSERT_TRUE(test::waitUntil([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(writer.processId()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "S";
    }, 20000));

    for (const QString& path : {fifo, link}) {
        EXPECT_EQ(readRegularFile(path, 100).status, RegularFileRead::Status::NotRegular) << path.toStdString();
        EXPECT_EQ(openRegularFile(path).status, RegularFileRead::Status::NotRegular) << path.toStdString();
    }
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer), QByteArray("waited"));
    ::close(reader);
    EXPECT_FALSE(watchdog.fired());
}

/*
 * Lets several LocalSocketSingleInstance objects in one test process stand for launches of the
 * application and checks the role that claim() gives each. The first claim on a path is Primary,
 * and a later one is Secondary while the first object lives. With a usable socket, a later claim
 * also reaches the first as reopenRequested, which a QSignalSpy counts. Each spy is attached after
 * its object has claimed and before anything connects, so no request is missed. Some tests write
 * raw bytes to the socket to fix what counts as a request, and others start from a stale, overlong
 * or unusable path.
 */
#include "platform/linux/LocalSocketSingleInstance.h"
#include "support/SignalWait.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora {
namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Must stay below dir, since its initializer calls dir.filePath() and members are built in
    // declaration order. Nothing here creates the run folder, so claim() has to.
    QString socketPath = dir.filePath(QStringLiteral("run/velmora.socket"));
};

TEST_F(SingleInstanceTest, SecondClaim_AsksTheFirstToReopen)
{
    LocalSocketSingleInstance first(socketPath);
    ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

    LocalSocketSingleInstance second(socketPath);
    EXPECT_EQ(second.claim(), SingleInstance::Role::Secondary);
    ASSERT_TRUE(test::waitForCount(reopen, 1));

    // Every later launch is answered the same way, and the first keeps its socket.
    LocalSocketSingleInstance third(socketPath);
    EXPECT_EQ(third.claim(), SingleInstance::Role::Secondary);
    // The spy is never cleared, so 2 is one request from the second launch plus one from the
    // third.
    EXPECT_TRUE(test::waitForCount(reopen, 2));
}

TEST_F(SingleInstanceTest, SocketIsPrivateToTheUser)
{
    LocalSocketSingleInstance first(socketPath);
    ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    const QFileInfo socket(socketPath);
    ASSERT_TRUE(socket.exists());
    EXPECT_FALSE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    const QFileInfo folder(QFileInfo(socketPath).absolutePath());
    // Without ExeOther, other users cannot reach the socket through this folder, whatever the mode
    // of the socket file itself.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstance_IsTakenOver)
{
    // A socket file bound once and never served, as a killed instance leaves it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(socketPath).absolutePath()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // Strictly less, so that at least one zero byte of the zeroed address remains after the copied
    // path and ends it.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    // bind() creates the file and close() does not remove it. With no listener behind it, a
    // connection attempt is refused although the path exists.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    LocalSocketSingleInstance instance(socketPath);
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    QSignalSpy reopen(&instance, &SingleInstance::reopenRequested);
    LocalSocketSingleInstance later(socketPath);
    // The role alone would not show that the stale file was replaced by a working socket, so a
    // later launch has to get through.
    EXPECT_EQ(later.claim(), SingleInstance::Role::Secondary);
    EXPECT_TRUE(test::waitForCount(reopen, 1));
}

TEST_F(SingleInstanceTest, OtherTextOnTheSocket_IsIgnored)
{
    LocalSocketSingleInstance instance(socketPath);
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    QSignalSpy reopen(&instance, &SingleInstance::reopenRequested);

    QLocalSocket client;
    client.connectToServer(socketPath);
    ASSERT_TRUE(client.waitForConnected(1000));
    // An unknown word, a line that merely begins with the request, and 1000 bytes without a
    // newline, so that the last line never ends.
    client.write("quit\nreopenx\n" + QByteArray(1000, 'x'));
    client.flush();
    // A well-formed request afterwards still works.
    QLocalSocket good;
    good.connectToServer(socketPath);
    ASSERT_TRUE(good.waitForConnected(1000));
    good.write("reopen\n");
    good.flush();
    ASSERT_TRUE(test::waitForCount(reopen, 1));
    // The two clients are separate connections, so the good request may be handled first. The
    // extra 200 ms let a wrongly accepted line of the other client show up as a second signal.
    EXPECT_FALSE(test::waitForCount(reopen, 2, 200));
}

TEST_F(SingleInstanceTest, TheTailOfAnOverlongLine_IsNoRequest)
{
    LocalSocketSingleInstance instance(socketPath);
    ASSERT_EQ(instance.claim(), SingleInstance::Role::Primary);
    QSignalSpy reopen(&instance, &SingleInstance::reopenRequested);

    // Longer than any request, with the request where a reader cutting at its limit would start a new line.
    QLocalSocket client;
    client.connectToServer(socketPath);
    ASSERT_TRUE(client.waitForConnected(1000));
    // 255 filler bytes and the 7 of the request form one line of 262 bytes. Cut after 255, the
    // rest would read exactly as a request.
    client.write(QByteArray(255, 'x') + "reopen\n");
    client.flush();
    // Waiting for the disconnect shows that the instance has dealt with the line, so the zero
    // count below is not just a look taken too early.
    EXPECT_TRUE(test::waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }))
        << "a peer sending such a line is not a later launch";
    EXPECT_EQ(reopen.count(), 0);

    // Short lines before it still count; the connection ends at the long one.
    QLocalSocket mixed;
    mixed.connectToServer(socketPath);
    ASSERT_TRUE(mixed.waitForConnected(1000));
    mixed.write("reopen\n" + QByteArray(300, 'x') + "\nreopen\n");
    mixed.flush();
    EXPECT_TRUE(test::waitUntil([&] { return mixed.state() == QLocalSocket::UnconnectedState; }));
    // The leading request gives the 1; the one after the 300 filler bytes would make it 2.
    EXPECT_EQ(reopen.count(), 1);
}

TEST_F(SingleInstanceTest, ClosingTheFirst_LetsTheNextLaunchBePrimary)
{
    {
        // The inner scope destroys the first instance before the next claim. While it lived, the
        // next one would be Secondary.
        LocalSocketSingleInstance first(socketPath);
        ASSERT_EQ(first.claim(), SingleInstance::Role::Primary);
    }
    LocalSocketSingleInstance next(socketPath);
    EXPECT_EQ(next.claim(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, SocketPathTooLongForASocket_TheLockStillKeepsOneInstance)
{
    // The folder name of 120 characters is one a usual file system accepts, but with the 15 of
    // "/velmora.socket" the path has at least 135, more than the 108 bytes Linux gives sun_path.
    const QString longPath = dir.filePath(QString(120, u'r') + QStringLiteral("/velmora.socket"));
    ASSERT_GE(static_cast<size_t>(QFile::encodeName(longPath).size()), sizeof(sockaddr_un::sun_path));
    {
        LocalSocketSingleInstance first(longPath);
        EXPECT_EQ(first.claim(), SingleInstance::Role::Primary);
        LocalSocketSingleInstance second(longPath);
        EXPECT_EQ(second.claim(), SingleInstance::Role::Secondary);
    }
    LocalSocketSingleInstance next(longPath);
    EXPECT_EQ(next.claim(), SingleInstance::Role::Primary) << "the lock ends with the instance";
}

TEST_F(SingleInstanceTest, UnusablePath_RunsUnguarded)
{
    // A regular file stands where the folder should be.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The parent of this path is a file, so no folder can be made there. The launch must not take
    // that failure for another running instance, which would be Secondary.
    LocalSocketSingleInstance instance(blocker + QStringLiteral("/velmora.socket"));
    EXPECT_EQ(instance.claim(), SingleInstance::Role::Unguarded);
}

} // namespace
} // namespace velmora

#include "core/files/AtomicFile.h"
#include "core/files/Paths.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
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

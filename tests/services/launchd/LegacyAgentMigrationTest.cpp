/*
 * Exercises the one-time cleanup of old per-user agents against a temporary home, then checks what
 * is left on disk, what was logged and whether the done flag is set. Each test prepares files
 * through the fixture, runs the cleanup once and reads the results back from the files and
 * settings. The launchctl given to it is a script that only records its arguments, so no real job
 * is touched. The flag gates the whole run: once set, nothing is removed, and it is set even when
 * single steps fail.
 */
#include "services/launchd/LegacyAgentMigration.h"
#include "services/settings/SettingsFile.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace velmora;

namespace {

/** A temp home with a stand-in launchctl that appends each argv to a file. */
struct MigrationFixture
{
    MigrationFixture()
        : settings(home.filePath(QStringLiteral(".config/Velmora/settings.json")))
    {
        launchctl = home.filePath(QStringLiteral("bin/launchctl"));
        // The script records its arguments and then exits with 3, so each bootout looks like a
        // failure. The first test still expects the plist to be deleted and no "Failed" line,
        // which pins that this exit status is ignored.
        test::writeFile(launchctl, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls.txt\"\nexit 3\n");
        QFile::setPermissions(launchctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString agents(const QString& name = {}) const
    {
        // Without a name this is the folder path itself, which one test uses to put a regular file
        // where the folder should be.
        return home.filePath(QStringLiteral("Library/LaunchAgents")) + (name.isEmpty() ? QString() : u'/' + name);
    }
    QStringList calls() const
    {
        // The script creates the file on its first run, so a missing file means launchctl was not
        // called and gives an empty list.
        const QByteArray text = QFile::exists(callsPath()) ? test::readFile(callsPath()) : QByteArray();
        return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    }
    QString callsPath() const { return home.filePath(QStringLiteral("bin/calls.txt")); }
    bool done() const { return settings.boolValue(QString::fromLatin1(LegacyAgentMigration::doneKey)).value_or(false); }
    void run(const QString& program = {})
    {
        LegacyAgentMigration(settings, program.isEmpty() ? launchctl : program, home.path()).runIfNeeded();
    }

    test::TempHome home;
    // Must stay declared after home: members are initialised in declaration order, and the
    // settings path is built from home.
    SettingsFile settings;
    QString launchctl;
};

} // namespace

TEST(LegacyAgentMigration, RemovesOnlyLegacyAgentsAndWrapperFolderThenSetsFlag)
{
    MigrationFixture f;
    // Only A1 has both the job prefix and the lower-case .plist suffix. B2 differs in the case of
    // the suffix, C3 in the suffix itself and the last two in the prefix.
    for (const char* name : {"com.velmora.job.A1.plist", "com.velmora.job.B2.PLIST", "com.velmora.job.C3.txt",
                             "com.velmora.service.x.plist", "org.other.plist"}) {
        test::writeFile(f.agents(QString::fromLatin1(name)), "<plist/>");
    }
    test::writeFile(f.home.filePath(QStringLiteral(".velmora/wrappers/job.sh")), "#!/bin/sh\n");
    test::LogCapture logs;

    f.run();

    // The label is the file name without .plist, in the user's gui domain: for uid 501 the line is
    // "bootout gui/501/com.velmora.job.A1". Comparing the whole list also proves that no kept
    // agent was booted out.
    EXPECT_EQ(f.calls(), QStringList{QStringLiteral("bootout gui/%1/com.velmora.job.A1").arg(::getuid())});
    EXPECT_FALSE(QFile::exists(f.agents(QStringLiteral("com.velmora.job.A1.plist"))));
    for (const char* kept : {"com.velmora.job.B2.PLIST", "com.velmora.job.C3.txt", "com.velmora.service.x.plist",
                             "org.other.plist"}) {
        EXPECT_TRUE(QFile::exists(f.agents(QString::fromLatin1(kept)))) << kept;
    }
    EXPECT_FALSE(QFileInfo::exists(f.home.filePath(QStringLiteral(".velmora"))));
    EXPECT_TRUE(f.done());
    EXPECT_TRUE(logs.matching(QStringLiteral("Failed")).isEmpty()) << logs.messages().join(u'\n').toStdString();
}

TEST(LegacyAgentMigration, DoesNothingOnceFlagIsSet)
{
    MigrationFixture f;
    // setBool returns an error text, so an empty string means the flag was stored.
    ASSERT_EQ(f.settings.setBool(QString::fromLatin1(LegacyAgentMigration::doneKey), true), QString());
    test::writeFile(f.agents(QStringLiteral("com.velmora.job.A.plist")), "x");
    test::writeFile(f.home.filePath(QStringLiteral(".velmora/x")), "x");

    f.run();

    EXPECT_TRUE(f.calls().isEmpty());
    EXPECT_TRUE(QFile::exists(f.agents(QStringLiteral("com.velmora.job.A.plist"))));
    EXPECT_TRUE(QFile::exists(f.home.filePath(QStringLiteral(".velmora/x"))));
}

TEST(LegacyAgentMigration, NothingToRemoveStillSetsFlagSilently)
{
    MigrationFixture f;
    test::LogCapture logs;
    f.run();
    EXPECT_TRUE(f.done());
    EXPECT_TRUE(f.calls().isEmpty());
    EXPECT_TRUE(logs.matching(QStringLiteral("Failed")).isEmpty());
}

TEST(LegacyAgentMigration, FailuresAreLoggedAndPassedOver)
{
    MigrationFixture f;
    // A "plist" that is a folder cannot be removed as a file; the run goes on and still finishes.
    ASSERT_TRUE(QDir().mkpath(f.agents(QStringLiteral("com.velmora.job.Stuck.plist/inner"))));
    test::writeFile(f.agents(QStringLiteral("com.velmora.job.Gone.plist")), "x");
    test::writeFile(f.home.filePath(QStringLiteral(".velmora/x")), "x");
    test::LogCapture logs;

    f.run(f.home.filePath(QStringLiteral("no-such-launchctl"))); // a missing program is ignored too

    // The message names the label, not the file name, and the reason follows the colon.
    EXPECT_EQ(logs.matching(QStringLiteral("Failed to remove legacy plist com.velmora.job.Stuck: ")).size(), 1)
        << logs.messages().join(u'\n').toStdString();
    // This plist goes although launchctl could not be started, so deleting the file does not
    // depend on a successful bootout.
    EXPECT_FALSE(QFile::exists(f.agents(QStringLiteral("com.velmora.job.Gone.plist"))));
    EXPECT_FALSE(QFileInfo::exists(f.home.filePath(QStringLiteral(".velmora"))));
    EXPECT_TRUE(f.done());
}

TEST(LegacyAgentMigration, UnlistableAgentsFolderIsLoggedAndWrapperStillGoes)
{
    MigrationFixture f;
    test::writeFile(f.agents(), "a regular file where the folder should be");
    test::writeFile(f.home.filePath(QStringLiteral(".velmora/x")), "x");
    test::LogCapture logs;

    f.run();

    EXPECT_EQ(logs.matching(QStringLiteral("Failed to enumerate LaunchAgents dir: ")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(f.home.filePath(QStringLiteral(".velmora"))));
    EXPECT_TRUE(f.done());
}

TEST(LegacyAgentMigration, LinkedWrapperFolderIsRemovedAsALinkOnly)
{
    MigrationFixture f;
    const QString target = f.home.filePath(QStringLiteral("precious"));
    test::writeFile(target + QStringLiteral("/data.txt"), "keep");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(f.home.filePath(QStringLiteral(".velmora"))).constData()),
              0);

    f.run();

    // isSymLink looks at the link itself, whereas exists would follow it to the target. The next
    // check shows that the removal did not descend into the linked folder.
    EXPECT_FALSE(QFileInfo(f.home.filePath(QStringLiteral(".velmora"))).isSymLink());
    EXPECT_EQ(test::readFile(target + QStringLiteral("/data.txt")), QByteArray("keep"));
    EXPECT_TRUE(f.done());
}

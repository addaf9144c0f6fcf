/*
 * Checks a JSON settings file that several objects and threads may use at once. The tests write
 * through one SettingsFile and read back through another, through the raw JSON or through file
 * modes, so that what is on disk counts and not what an object remembers. A file that cannot be
 * read as settings is taken as empty and left alone until the next write, which moves it aside
 * under a time-stamped name. The temporary home must be created before any SettingsFile with the
 * default path, since that path depends on it.
 */
#include "services/settings/SettingsFile.h"
#include "support/FifoWatchdog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

using namespace velmora;

TEST(SettingsFile, DefaultPathFollowsXdgConfigHome)
{
    test::TempHome home;
    EXPECT_EQ(SettingsFile::defaultPath(), home.filePath(QStringLiteral(".config/Velmora/settings.json")));
}

TEST(SettingsFile, TypesSurviveAcrossInstancesInAPrivateFile)
{
    test::TempHome home;
    SettingsFile writer;
    // 2^53 + 1 is 9007199254740993, which a double cannot hold and would round to ...992. Reading
    // it back exactly shows that integers do not pass through a double.
    const qint64 beyondDouble = (qint64(1) << 53) + 1;
    // Setters return an empty string on success and a description on failure.
    ASSERT_EQ(writer.setBool(QStringLiteral("flag"), false), QString());
    ASSERT_EQ(writer.setInt(QStringLiteral("count"), beyondDouble), QString());
    ASSERT_EQ(writer.setInt(QStringLiteral("negative"), -30), QString());
    ASSERT_EQ(writer.setString(QStringLiteral("text"), QStringLiteral("30")), QString());

    const SettingsFile reader;
    EXPECT_EQ(reader.boolValue(QStringLiteral("flag")), false);
    EXPECT_EQ(reader.intValue(QStringLiteral("count")), beyondDouble);
    EXPECT_EQ(reader.intValue(QStringLiteral("negative")), -30);
    EXPECT_EQ(reader.stringValue(QStringLiteral("text")), QStringLiteral("30"));
    EXPECT_EQ(reader.intValue(QStringLiteral("text")), std::nullopt) << "a text is never an integer";
    EXPECT_EQ(reader.boolValue(QStringLiteral("missing")), std::nullopt);

    // Only the owner may read or write the file, and only the owner may enter its directory.
    EXPECT_EQ(test::fileMode(writer.path()), 0600u);
    EXPECT_EQ(test::fileMode(home.filePath(QStringLiteral(".config/Velmora"))), 0700u);

    // The reader already exists and has read this key, yet it sees the removal: values are not
    // kept in the object.
    ASSERT_EQ(writer.remove(QStringLiteral("flag")), QString());
    EXPECT_EQ(reader.boolValue(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(reader.stringValue(QStringLiteral("text")), QStringLiteral("30"));
}

TEST(SettingsFile, WrongTypesReadAsAbsent)
{
    test::TempHome home;
    SettingsFile file;
    // A number counts as an integer only when it is whole and fits: 30.0 reads as 30, while 30.5
    // and 1e300 read as absent. Texts and booleans are not converted.
    test::writeFile(file.path(), R"({"b": "true", "b2": 1, "i": "30", "i2": 30.5, "i3": 30.0, "i4": true,
                                     "i5": 1e300, "i6": -7, "s": 5, "s2": null, "o": {"x": 1}})");
    EXPECT_EQ(file.boolValue(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(file.boolValue(QStringLiteral("b2")), std::nullopt);
    EXPECT_EQ(file.intValue(QStringLiteral("i")), std::nullopt);
    EXPECT_EQ(file.intValue(QStringLiteral("i2")), std::nullopt);
    EXPECT_EQ(file.intValue(QStringLiteral("i3")), 30);
    EXPECT_EQ(file.intValue(QStringLiteral("i4")), std::nullopt);
    EXPECT_EQ(file.intValue(QStringLiteral("i5")), std::nullopt);
    EXPECT_EQ(file.intValue(QStringLiteral("i6")), -7);
    EXPECT_EQ(file.stringValue(QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(file.stringValue(QStringLiteral("s2")), std::nullopt);
    EXPECT_EQ(file.stringValue(QStringLiteral("o")), std::nullopt);
    // The untyped getter still finds the object, so absent here means absent for that type, not
    // missing from the file.
    EXPECT_TRUE(file.value(QStringLiteral("o")).has_value());
}

TEST(SettingsFile, WritingOneKeyKeepsEveryOther)
{
    test::TempHome home;
    SettingsFile file;
    // These keys were not written by this object, and a write that rebuilt the file from known
    // keys would drop them.
    test::writeFile(file.path(), R"({"VelmoraMainWindow": "AQID", "claudeRoutine.goalOverride.r1": "goal"})");
    ASSERT_EQ(file.setBool(QStringLiteral("notificationsEnabled"), true), QString());

    // Parsed directly, so the check does not rely on the class under test.
    const QJsonObject stored = QJsonDocument::fromJson(test::readFile(file.path())).object();
    EXPECT_EQ(stored.value(QStringLiteral("VelmoraMainWindow")).toString(), QStringLiteral("AQID"));
    EXPECT_EQ(stored.value(QStringLiteral("claudeRoutine.goalOverride.r1")).toString(), QStringLiteral("goal"));
    EXPECT_EQ(stored.value(QStringLiteral("notificationsEnabled")), QJsonValue(true));
}

namespace {

// The set-aside copies beside the settings file, oldest name first.
QStringList setAsideCopies(const SettingsFile& file)
{
    const QFileInfo info(file.path());
    // Finds files and directories but no FIFOs, which Qt lists only with QDir::System.
    return info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")},
                                QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(SettingsFile, UnreadableFileReadsEmptyAndIsKeptAsideOnWrite)
{
    test::TempHome home;
    SettingsFile file;
    test::writeFile(file.path(), "{not json");
    EXPECT_EQ(file.boolValue(QStringLiteral("notificationsEnabled")), std::nullopt);
    EXPECT_TRUE(file.userSettingsLost());
    EXPECT_EQ(test::readFile(file.path()), QByteArray("{not json")) << "reading never rewrites";

    // This write has to replace the broken file, so the old bytes are moved aside first.
    ASSERT_EQ(file.setInt(QStringLiteral("logRetentionDays"), 7), QString());
    EXPECT_EQ(file.intValue(QStringLiteral("logRetentionDays")), 7);
    const QStringList copies = setAsideCopies(file);
    ASSERT_EQ(copies.size(), 1);
    // The time is in UTC with milliseconds, for example
    // settings.json.corrupt-20260102T030405.678Z.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^settings\.json\.corrupt-\d{8}T\d{6}\.\d{3}Z$)"))
                    .match(copies.at(0))
                    .hasMatch())
        << copies.at(0).toStdString();
    EXPECT_EQ(test::readFile(QFileInfo(file.path()).dir().filePath(copies.at(0))), QByteArray("{not json"));
    EXPECT_TRUE(file.userSettingsLost()) << "a write that was not the user's does not end the lost state";

    // Only the origin differs from the earlier write in what matters here: a value set by the user
    // ends the lost state.
    ASSERT_EQ(file.setValue(QStringLiteral("notificationsEnabled"), true, SettingsFile::Origin::User), QString());
    EXPECT_FALSE(file.userSettingsLost());
    // The user's write builds on the settings written after the loss and does not start from empty
    // again.
    EXPECT_EQ(file.intValue(QStringLiteral("logRetentionDays")), 7);
}

// Opening a FIFO for reading normally blocks until someone writes to it, so a plain read of the
// settings could hang the program.
TEST(SettingsFile, AFifoInPlaceOfTheFileIsUnreadableSettingsAndIsNeverWaitedOn)
{
    test::TempHome home;
    SettingsFile file;
    ASSERT_TRUE(test::makeFifo(file.path()));
    // Set up before the first read so that this read is watched as well.
    const test::FifoWatchdog watchdog({file.path()});

    EXPECT_EQ(file.boolValue(QStringLiteral("notificationsEnabled")), std::nullopt);
    EXPECT_TRUE(file.userSettingsLost());
    ASSERT_EQ(file.setInt(QStringLiteral("logRetentionDays"), 7), QString());
    EXPECT_FALSE(watchdog.fired()) << "a reader waited on the FIFO";

    // The FIFO itself is set aside, as any unreadable file, and the settings are a regular file again.
    EXPECT_TRUE(QFileInfo(file.path()).isFile());
    EXPECT_EQ(file.intValue(QStringLiteral("logRetentionDays")), 7);
    EXPECT_TRUE(file.userSettingsLost());
    const QFileInfo info(file.path());
    // Needs QDir::System, so the helper above would not find this copy.
    const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::System);
    ASSERT_EQ(copies.size(), 1);
    struct stat st{};
    // lstat looks at the entry without opening it, so the check cannot block either.
    ASSERT_EQ(::lstat(QFile::encodeName(info.dir().filePath(copies.at(0))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SettingsFile, EverySetAsideCopyIsKept)
{
    test::TempHome home;
    SettingsFile file;
    // In quick succession, so two copies may share a time stamp.
    const QByteArray contents[] = {"{first", "[\"second\"]", ""};
    // The contents are broken JSON, valid JSON that is not an object, and an empty file. Each
    // round overwrites the good settings left by the round before, and the write then sets the bad
    // bytes aside.
    for (const QByteArray& bytes : contents) {
        test::writeFile(file.path(), bytes);
        ASSERT_EQ(file.setBool(QStringLiteral("k"), true), QString());
    }
    const QStringList copies = setAsideCopies(file);
    ASSERT_EQ(copies.size(), 3);
    // Compared as a set, since the order of the copies does not matter. A copy that replaced
    // another with the same time stamp would leave one content missing.
    QSet<QByteArray> kept;
    for (const QString& copy : copies) {
        kept.insert(test::readFile(QFileInfo(file.path()).dir().filePath(copy)));
    }
    EXPECT_EQ(kept, QSet<QByteArray>(std::begin(contents), std::end(contents)));
}

TEST(SettingsFile, WriteBelowARegularFileFailsWithDescription)
{
    test::TempHome home;
    test::writeFile(home.filePath(QStringLiteral("blocker")), "x");
    // "blocker" is a regular file, so the directories below it cannot be created.
    SettingsFile file(home.filePath(QStringLiteral("blocker/Velmora/settings.json")));
    EXPECT_FALSE(file.setBool(QStringLiteral("k"), true).isEmpty());
    // After the failed write the value must not appear to be set.
    EXPECT_EQ(file.boolValue(QStringLiteral("k")), std::nullopt);
}

// Setting one key rewrites the file with all its keys. If two writers both read the old state, the
// later one would erase the key of the earlier, so reading and writing must be one step even
// between separate objects.
TEST(SettingsFile, ConcurrentWritersFromTwoInstancesLoseNoKey)
{
    test::TempHome home;
    // Two objects on the same path, as a lock inside one object would not hold back the other.
    SettingsFile mainThreadFile;
    SettingsFile workerFile;
    constexpr int perThread = 40;
    std::thread worker([&] {
        for (int i = 0; i < perThread; ++i) {
            workerFile.setBool(QStringLiteral("worker.%1").arg(i), true);
        }
    });
    for (int i = 0; i < perThread; ++i) {
        mainThreadFile.setInt(QStringLiteral("main.%1").arg(i), i);
    }
    // The file may be counted only after the worker is done.
    worker.join();

    const QJsonObject stored = QJsonDocument::fromJson(test::readFile(mainThreadFile.path())).object();
    // 40 keys from each thread, 80 in all; a single lost update makes this smaller.
    EXPECT_EQ(stored.size(), 2 * perThread);
    // Each object must also see the last key written by the other one.
    EXPECT_EQ(workerFile.intValue(QStringLiteral("main.39")), 39);
    EXPECT_EQ(mainThreadFile.boolValue(QStringLiteral("worker.39")), true);
}

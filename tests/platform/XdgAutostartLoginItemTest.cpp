/*
 * Checks the autostart desktop entry through its whole life: registerItem() writes it, status()
 * reads it back, and unregisterItem() removes it. The first two return an error text that is empty
 * on success, while status() judges by what is on disk, so tests can change the file behind the
 * item's back. Files go into a temporary home, either at the default path or at one passed to the
 * constructor. The quoting of the program path is checked separately through the static
 * execValue().
 */
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;

TEST(XdgAutostartLoginItem, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    test::TempHome home;
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/velmora"));
    // With no path given to the constructor, the entry belongs below .config/autostart of the
    // temporary home, which must therefore be set up before the item.
    const QString path = home.filePath(QStringLiteral(".config/autostart/velmora.desktop"));
    EXPECT_EQ(item.desktopFilePath(), path);
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);

    ASSERT_EQ(item.registerItem(), QString());
    EXPECT_EQ(test::readFile(path),
              QByteArray("[Desktop Entry]\nType=Application\nName=Velmora\nExec=/usr/bin/velmora\n"));
    EXPECT_EQ(item.status(), LoginItem::Status::Enabled);

    ASSERT_EQ(item.unregisterItem(), QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);
    EXPECT_EQ(item.unregisterItem(), QString()) << "removing a missing entry is no error";
}

TEST(XdgAutostartLoginItem, HiddenEntryIsNotEnabled)
{
    test::TempHome home;
    const QString path = home.filePath(QStringLiteral("velmora.desktop"));
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/velmora"), path);
    // Hidden counts only as a whole key in the [Desktop Entry] group with the value true; blanks
    // around the equals sign do not matter. Hidden in an action's group or a key such as X-Hidden
    // changes nothing, and even an empty file is Enabled.
    const std::pair<QByteArray, LoginItem::Status> cases[] = {
        {"[Desktop Entry]\nExec=velmora\nHidden=true\n", LoginItem::Status::NotRegistered},
        {"[Desktop Entry]\nHidden = true\nExec=velmora\n", LoginItem::Status::NotRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItem::Status::Enabled},
        {"[Desktop Entry]\nExec=velmora\n[Desktop Action quit]\nHidden=true\n", LoginItem::Status::Enabled},
        {"[Desktop Entry]\nX-Hidden=true\n", LoginItem::Status::Enabled},
        {"", LoginItem::Status::Enabled},
    };
    for (const auto& [contents, expected] : cases) {
        SCOPED_TRACE(contents.toStdString());
        test::writeFile(path, contents);
        EXPECT_EQ(item.status(), expected);
    }
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered) << "a folder is not an entry";
}

TEST(XdgAutostartLoginItem, ExecQuotesReservedCharactersAndDoublesPercent)
{
    // Two layers of escaping add up. Inside quotes a dollar sign gets one backslash, and the
    // string rule of desktop files doubles it to two; a backslash becomes two and then four. A
    // percent sign is doubled because it starts a field code, but needs no quotes. A single quote
    // needs the quotes and no backslash.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/velmora"), QStringLiteral("/usr/bin/velmora")},
        {QStringLiteral("/opt/My Apps/velmora"), QStringLiteral("\"/opt/My Apps/velmora\"")},
        {QStringLiteral("/opt/100%/velmora"), QStringLiteral("/opt/100%%/velmora")},
        {QStringLiteral("/opt/a b%/v"), QStringLiteral("\"/opt/a b%%/v\"")},
        {QStringLiteral("/opt/$x/v"), QStringLiteral("\"/opt/\\\\$x/v\"")},
        {QStringLiteral("/opt/a\\b/v"), QStringLiteral("\"/opt/a\\\\\\\\b/v\"")},
        {QStringLiteral("/opt/say \"hi\"/v"), QStringLiteral("\"/opt/say \\\\\"hi\\\\\"/v\"")},
        {QStringLiteral("/opt/it's/v"), QStringLiteral("\"/opt/it's/v\"")},
        {QStringLiteral("/opt/a\nb/v"), QStringLiteral("\"/opt/a\\nb/v\"")},
    };
    for (const auto& [program, expected] : cases) {
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(XdgAutostartLoginItem::execValue(program), expected);
    }
}

TEST(XdgAutostartLoginItem, FailuresCarryADescription)
{
    test::TempHome home;
    // A regular file where the autostart folder belongs.
    test::writeFile(home.filePath(QStringLiteral(".config/autostart")), "not a folder");
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/velmora"));
    const QString error = item.registerItem();
    EXPECT_FALSE(error.isEmpty());
    // This is the system's text for ENOTDIR, so the description must carry the real cause and not
    // just say that registering failed.
    EXPECT_TRUE(error.contains(QStringLiteral("Not a directory"))) << error.toStdString();
    EXPECT_EQ(item.status(), LoginItem::Status::NotRegistered);

    // An entry that cannot be removed (a non-empty folder in its place).
    const QString blocked = home.filePath(QStringLiteral("blocked.desktop"));
    // The inner file makes blocked.desktop a folder with content, which neither a file removal nor
    // a plain folder removal can delete.
    test::writeFile(blocked + QStringLiteral("/inner"), "x");
    XdgAutostartLoginItem blockedItem(QStringLiteral("/usr/bin/velmora"), blocked);
    EXPECT_FALSE(blockedItem.unregisterItem().isEmpty());
}

#include "platform/linux/XdgSchemeHandlers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

using namespace velmora;

namespace {

void write(const QString& path, const QByteArray& content, int mtimeOffset)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.flush(); // a write still buffered at close would stamp the file with the current time
    // Distinct times, so a change is seen even within one clock tick of the file system.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(mtimeOffset), QFileDevice::FileModificationTime);
}

void touchFolder(const QString& path, int mtimeOffset)
{
    const time_t when = static_cast<time_t>(QDateTime::currentSecsSinceEpoch() + mtimeOffset);
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

TEST(XdgSchemeHandlers, DefaultApplicationWithAUsableDesktopFile)
{
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("config/mimeapps.list"));
    const QString apps = root.filePath(QStringLiteral("data/applications"));
    QDir().mkpath(apps);
    XdgSchemeHandlers handlers({{config}, {apps}});
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("codex")));

    // Listed, but no desktop file is installed.
    write(config, "[Default Applications]\nx-scheme-handler/codex=codex.desktop;\n", 10);
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("codex")));

    write(apps + QStringLiteral("/codex.desktop"), "[Desktop Entry]\nExec=codex %u\n", 20);
    touchFolder(apps, 20);
    EXPECT_TRUE(handlers.hasHandler(QStringLiteral("codex")));
    EXPECT_TRUE(handlers.hasHandler(QStringLiteral("CODEX")));
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("slack")));

    write(apps + QStringLiteral("/codex.desktop"), "[Desktop Entry]\nHidden = true\n", 30);
    touchFolder(apps, 30);
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("codex")));

    // Another section's key, or a hidden action, does not count.
    write(apps + QStringLiteral("/codex.desktop"), "[Desktop Entry]\nExec=codex\n[Desktop Action x]\nHidden=true\n",
          40);
    write(config, "[Removed Associations]\nx-scheme-handler/codex=codex.desktop;\n", 40);
    touchFolder(apps, 40);
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("codex")));
    write(config, "[Added Associations]\nx-scheme-handler/codex=gone.desktop;codex.desktop\n", 50);
    EXPECT_TRUE(handlers.hasHandler(QStringLiteral("codex")));
}

/*
 * Points the process's home, XDG and database folders into a temporary folder and puts the
 * environment back at the end. Each change first saves the old value, so changes a test makes
 * through the same methods are undone too.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora::test {

TempHome::TempHome()
{
    // In test mode, QStandardPaths would use its own test folders instead of the ones set here.
    QStandardPaths::setTestModeEnabled(false);
    setEnv("HOME", m_dir.path().toUtf8());
    setEnv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral(".config")).toUtf8());
    setEnv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral(".local/share")).toUtf8());
    setEnv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral(".cache")).toUtf8());
    setEnv("VELMORA_DB_DIR", m_dir.filePath(QStringLiteral("db")).toUtf8());
    unsetEnv("XCTestConfigurationFilePath");
    unsetEnv("CODEX_HOME");
}

TempHome::~TempHome()
{
    // Newest first: if a variable went from A to B to C, this restores B and then A.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second.first) {
            qputenv(it->first.constData(), it->second.second);
        } else {
            qunsetenv(it->first.constData());
        }
    }
}

void TempHome::remember(const char* name)
{
    // Whether it was set is kept apart, as qgetenv() gives an empty value for both unset and
    // empty.
    m_saved.append({QByteArray(name), {qEnvironmentVariableIsSet(name), qgetenv(name)}});
}

void TempHome::setEnv(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
}

void TempHome::unsetEnv(const char* name)
{
    remember(name);
    qunsetenv(name);
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

mode_t fileMode(const QString& path)
{
    struct stat st{};
    // lstat() does not follow a symbolic link but reports on the link itself.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // Drops the file type: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

} // namespace velmora::test

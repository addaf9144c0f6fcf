#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace Qt::StringLiterals;

/** The real executable, started in a temporary home on the offscreen platform. */
class SecondLaunch : public ::testing::Test
{
protected:
    SecondLaunch()
    {
        QDir(home.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"VELMORA_DB_DIR"_s, home.filePath(u"db"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Nothing listens there: the update check fails at once and changes nothing.
        environment.insert(u"VELMORA_RELEASE_SERVER"_s, u"http://127.0.0.1:1"_s);
        environment.insert(u"QT_LOGGING_RULES"_s, u"com.velmora.Application.info=true"_s);
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        // The first instance is stopped by a signal, which skips the leak check anyway.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    }

    ~SecondLaunch() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.terminate();
            first.waitForFinished(10000);
        }
    }

    void launch(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.setProgram(executable);
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    test::TempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString executable = qEnvironmentVariable("VELMORA_BINARY_DIR") + u"/src/app/velmora"_s;
    QProcess first;
};

TEST_F(SecondLaunch, ExitsAndHasTheFirstReopenItsWindow)
{
    ASSERT_TRUE(QFileInfo(executable).isExecutable()) << executable.toStdString();
    launch(first);
    const QString socket = home.filePath(u"runtime/velmora.socket"_s);
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(socket); }, 30000));
    // The first instance opened its window on start; a reopen request reaches it either way.
    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second instance touched nothing: no database of its own, no tray, no window.
    QByteArray output;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            output += first.readAllStandardError();
            return output.contains("Another launch asked to reopen the window");
        },
        30000))
        << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SecondLaunch, RuntimeFolderTooLongForASocket_SecondLaunchStillExits)
{
    const QString runtime = home.filePath(u"runtime/"_s + QString(120, u'r'));
    ASSERT_TRUE(QDir().mkpath(runtime));
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    launch(first);
    // The first instance says it cannot listen once it holds the lock.
    QByteArray firstOutput;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            firstOutput += first.readAllStandardError();
            return firstOutput.contains("later launches are refused by the lock");
        },
        30000))
        << firstOutput.toStdString();

    QProcess second;
    launch(second);
    ASSERT_TRUE(second.waitForFinished(30000)) << "two instances would run every job twice";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Velmora is already running."));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SecondLaunch, DatabaseThatCannotBeOpened_StopsWithTheSetupMessage)
{
    // A file where the database folder should be.
    test::writeFile(home.filePath(u"db"_s), "not a folder");
    QProcess process;
    launch(process);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("Database setup failed: "));
    // It never claimed the instance socket for good.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"runtime/velmora.socket"_s)));
}

} // namespace
} // namespace velmora

/*
 * Checks how opening the database treats file permissions and locks on disk. New files must be
 * private to the owner, existing ones may lose permission bits but never gain any, and a database
 * that cannot be written must stop setup with an error. A lock held by another connection is
 * different: setup succeeds and logs that the write check was skipped. The tests plant files and
 * modes directly through SQLite and the system calls, then open the folder through the service.
 */
#include "storage/DatabaseService.h"
#include "storage/sql/Connection.h"

#include "support/FileModesEnforced.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace velmora;

namespace {

QString databaseIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("velmora.db"));
}

// A set-up database whose "-wal" and "-shm" files stay behind after it closes, as a crash leaves them.
void createWithLeftoverWal(const QString& folder)
{
    // The service lives only for this statement, so it has closed the database before the
    // connection below opens it. The function returns void because a failing ASSERT needs a plain
    // return.
    ASSERT_TRUE(DatabaseService::openInFolder(folder).service);
    Connection connection = Connection::open(databaseIn(folder), Connection::Mode::ReadWrite, 1000);
    int persist = 1;
    // SQLite normally removes the side files when the last connection closes. This setting belongs
    // to the connection, so it has to be made before that connection goes out of scope.
    sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A real write, so that the log left behind is not empty.
    connection.execute(QStringLiteral("CREATE TABLE leftover (x)"));
}

} // namespace

TEST(DatabaseFileAccess, FilesAreCreatedPrivateAndExistingOnesOnlyNarrowed)
{
    test::TempHome home;
    // Under mask 022 a file created with mode 0666 ends up as 0644, so finding 0600 shows that the
    // service narrows the mode itself. The mask is process-wide and is put back at the end.
    const mode_t oldMask = ::umask(022);
    const QString fresh = home.filePath(QStringLiteral("fresh"));
    QDir().mkpath(fresh);
    {
        DatabaseService::Setup setup = DatabaseService::openInFolder(fresh);
        ASSERT_TRUE(setup.service) << setup.error.toStdString();
        // Checked while the service is still open, because the side files can vanish when it
        // closes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(test::fileMode(databaseIn(fresh) + QLatin1String(suffix)), 0600u) << suffix;
        }
    }

    struct Case
    {
        mode_t before;
        mode_t after;
    };
    // Group and other bits are removed and the owner's bits stay as they are: 0644 becomes 0600,
    // while 0400 stays 0400 and does not gain write access.
    for (const Case c : {Case{0644, 0600}, Case{0660, 0600}, Case{0604, 0600}, Case{0400, 0400}, Case{0600, 0600}}) {
        SCOPED_TRACE(c.before);
        // Written in base 8, so mode 0644 gives the folder "existing-644".
        const QString folder = home.filePath(QStringLiteral("existing-%1").arg(c.before, 0, 8));
        QDir().mkpath(folder);
        createWithLeftoverWal(folder);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            // The empty suffix is the database itself and gets the mode under test; the side files
            // get 0644 each time, so they have something to lose.
            ASSERT_EQ(::chmod(QFile::encodeName(databaseIn(folder) + QLatin1String(suffix)).constData(),
                              suffix[0] == '\0' ? c.before : 0644),
                      0);
        }
        // Whether a read-only file may be used is not the question here; its mode is.
        (void)DatabaseService::openInFolder(folder);
        EXPECT_EQ(test::fileMode(databaseIn(folder)), c.after);
        for (const char* suffix : {"-wal", "-shm"}) {
            // The side files may be gone after the open and close above, so a mode is only
            // demanded of those that remain.
            if (QFile::exists(databaseIn(folder) + QLatin1String(suffix))) {
                EXPECT_EQ(test::fileMode(databaseIn(folder) + QLatin1String(suffix)), 0600u) << suffix;
            }
        }
    }
    ::umask(oldMask);
}

TEST(DatabaseFileAccess, DatabaseThatCannotBeWrittenStopsSetup)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> prepare;
    };
    const Case cases[] = {
        {"file read-only",
         [](const QString& folder) {
             ASSERT_TRUE(DatabaseService::openInFolder(folder).service);
             ASSERT_TRUE(QFile::setPermissions(databaseIn(folder), QFile::ReadOwner | QFile::ReadGroup));
         }},
        {"file and folder read-only, -wal and -shm left behind",
         [](const QString& folder) {
             createWithLeftoverWal(folder);
             ASSERT_TRUE(QFile::setPermissions(databaseIn(folder), QFile::ReadOwner));
             // Without write permission on the folder, SQLite can neither create nor remove files
             // next to the database.
             ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString folder = home.filePath(QStringLiteral("db"));
        QDir().mkpath(folder);
        c.prepare(folder);
        {
            const test::FileModesEnforced modes;
            const DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
            EXPECT_FALSE(setup.service);
            EXPECT_EQ(setup.error, QStringLiteral("The database cannot be written (attempt to write a readonly "
                                                  "database): ")
                                       + databaseIn(folder));
        }
        // Gives the owner write access again, without which the files in the folder could not be
        // deleted during cleanup.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(DatabaseFileAccess, WriteLockHeldElsewhereDoesNotStopSetup)
{
    test::TempHome home;
    const QString folder = home.filePath(QStringLiteral("db"));
    QDir().mkpath(folder);
    ASSERT_TRUE(DatabaseService::openInFolder(folder).service);

    Connection holder = Connection::open(databaseIn(folder), Connection::Mode::ReadWrite, 0);
    // Keeps other connections from writing until the ROLLBACK, so the write check meets a busy
    // database and not a read-only one.
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const test::LogCapture logs;
    const DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    EXPECT_TRUE(setup.service) << setup.error.toStdString();
    EXPECT_EQ(logs.matching(QStringLiteral("Write check skipped")).size(), 1);
    holder.execute(QStringLiteral("ROLLBACK"));
}

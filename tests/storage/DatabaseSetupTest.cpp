/*
 * Checks how the application finds, creates, migrates and opens its SQLite database, running each
 * case in a temporary home folder. Some tests let environment variables choose the folder through
 * prepareDatabaseFolder or DatabaseService::open, while others hand a folder straight to
 * openInFolder. Upgrade tests first leave a partly migrated file on disk, close it, and then let
 * the service finish the job. Results are mostly read back as flat text rows and compared with
 * literal lists, so column order and row order matter. The environment is shared by the whole
 * process, so the variables must be set before the folder is resolved.
 */
#include "storage/DatabaseLocation.h"
#include "storage/DatabaseMigrations.h"
#include "storage/DatabaseService.h"
#include "storage/JobQueries.h"
#include "storage/RecordTable.h"
#include "storage/RunQueries.h"
#include "storage/ServiceQueries.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

// Flattens a query result into one string per row, with the fields joined by a bar: a type of
// "table" and a name of "jobs" become "table|jobs". SQL NULL is spelled NULL, so a text value of
// the same spelling would look identical, and a bar inside a value is not escaped. An empty result
// gives an empty list.
QStringList rows(Pool& pool, const QString& sql)
{
    return pool.read([&](Connection& c) {
        QStringList result;
        Statement s = c.prepare(sql);
        while (s.step()) {
            QStringList fields;
            for (int i = 0; i < s.columnCount(); ++i) {
                fields.append(s.isNull(i) ? QStringLiteral("NULL") : s.textAt(i));
            }
            result.append(fields.join(u'|'));
        }
        return result;
    });
}

// The full ledger in the order the migrations are applied. Comparisons are order sensitive, and
// the counts passed to buildOldFile are positions in this list: 5 stops after the Claude usage
// columns, 9 just before the services table. Inserting an entry anywhere but at the end would
// shift those counts.
const QStringList allMigrations{
    QStringLiteral("v1_create_tables"),
    QStringLiteral("v2_add_job_type"),
    QStringLiteral("v3_add_working_directory"),
    QStringLiteral("v4_index_logs_by_job"),
    QStringLiteral("v5_add_claude_usage_to_logs"),
    QStringLiteral("v6_add_ai_usage_to_logs"),
    QStringLiteral("v7_index_logs_by_startedAt"),
    QStringLiteral("v8_add_job_group_and_tags"),
    QStringLiteral("20260715_add_execution_permission"),
    QStringLiteral("20260831_add_services"),
};

// Builds a file as an older version left it: only the first `count` migrations, then raw rows.
void buildOldFile(const QString& folder, int count, const QString& rowsSql)
{
    // The pool is opened directly here, without the service's folder preparation, so the folder
    // has to exist first.
    QDir().mkpath(folder);
    Pool pool(folder + u"/velmora.db");
    databaseMigrator().migrateFirst(pool, count);
    if (!rowsSql.isEmpty()) {
        // The text may hold several statements separated by semicolons; the usage test passes five
        // inserts in one string. The pool is local and goes out of scope on return, before the
        // test opens the same file through the service.
        pool.write([&](Connection& c) { c.execute(rowsSql); });
    }
}

} // namespace

TEST(DatabaseSetup, TildeFolderIsCreatedPrivateWithTheFullSchemaOnce)
{
    test::TempHome home;
    home.setEnv("VELMORA_DB_DIR", "~/deep/er/db");
    // With mask 022 an ordinary mkdir asking for 0777 yields 0755, so finding 0700 below proves
    // that the mode is set on purpose. The mask belongs to the whole process and is therefore
    // restored straight after the call, before an assertion can leave the test.
    const mode_t oldMask = ::umask(022);
    DatabaseService::Setup setup = DatabaseService::open();
    ::umask(oldMask);
    ASSERT_TRUE(setup.service) << setup.error.toStdString();
    EXPECT_EQ(setup.service->dbPath(), home.filePath(QStringLiteral("deep/er/db/velmora.db")));
    EXPECT_TRUE(QFile::exists(setup.service->dbPath()));
    // Each missing level must be private, not just the last one, so the parents created on the way
    // are checked as well.
    for (const char* folder : {"deep", "deep/er", "deep/er/db"}) {
        EXPECT_EQ(test::fileMode(home.filePath(QString::fromLatin1(folder))), 0700u) << folder;
    }

    Pool& pool = setup.service->writer();
    // Names starting with sqlite_ are SQLite's own objects, such as the automatic indexes behind
    // text primary keys. The ledger table is left out here because its content is compared
    // separately below.
    EXPECT_EQ(rows(pool, QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                        "AND name <> 'velmora_migrations' ORDER BY type, name")),
              (QStringList{QStringLiteral("index|idx_execution_logs_jobId_startedAt"),
                           QStringLiteral("index|idx_execution_logs_startedAt"), QStringLiteral("table|execution_logs"),
                           QStringLiteral("table|jobs"), QStringLiteral("table|services")}));
    EXPECT_EQ(Migrator::appliedIdentifiers(pool), allMigrations);

    // Column names, declared types, NOT NULL, defaults and keys, in physical order.
    const QString columns = QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1')");
    // Fields read as name, type, NOT NULL flag, default and key position: "isActive|BOOLEAN|1|1|0"
    // is a required column with default 1 that is not part of the key. Text defaults keep their
    // SQL quotes, as in 'command'. The id columns show 0 for NOT NULL because SQLite does not
    // imply it for a text primary key.
    EXPECT_EQ(rows(pool, columns.arg(u"jobs")),
              (QStringList{
                  QStringLiteral("id|TEXT|0|NULL|1"), QStringLiteral("name|TEXT|1|NULL|0"),
                  QStringLiteral("schedule|TEXT|1|NULL|0"), QStringLiteral("command|TEXT|1|NULL|0"),
                  QStringLiteral("isActive|BOOLEAN|1|1|0"), QStringLiteral("createdAt|DATETIME|1|NULL|0"),
                  QStringLiteral("updatedAt|DATETIME|1|NULL|0"), QStringLiteral("jobType|TEXT|1|'command'|0"),
                  QStringLiteral("prompt|TEXT|0|NULL|0"), QStringLiteral("workingDirectory|TEXT|0|NULL|0"),
                  QStringLiteral("groupName|TEXT|0|NULL|0"), QStringLiteral("tagsText|TEXT|0|NULL|0"),
                  QStringLiteral("executionPermission|TEXT|1|'restricted'|0"),
              }));
    const QStringList logColumns = rows(pool, columns.arg(u"execution_logs"));
    // Only landmarks of the wide log table are spelled out. With 23 columns, index 22 is the last,
    // so a column added or moved before a landmark shows up as a wrong name there.
    EXPECT_EQ(logColumns.size(), 23);
    EXPECT_EQ(logColumns.mid(0, 3), (QStringList{QStringLiteral("id|TEXT|0|NULL|1"), QStringLiteral("jobId|TEXT|1|NULL|0"),
                                                 QStringLiteral("startedAt|DATETIME|1|NULL|0")}));
    EXPECT_EQ(logColumns.at(7), QStringLiteral("trigger|TEXT|1|NULL|0"));
    EXPECT_EQ(logColumns.at(8), QStringLiteral("claudeTotalCostUSD|DOUBLE|0|NULL|0"));
    EXPECT_EQ(logColumns.at(14), QStringLiteral("executionRuntime|TEXT|0|NULL|0"));
    EXPECT_EQ(logColumns.at(22), QStringLiteral("aiSessionId|TEXT|0|NULL|0"));
    // Deleting a job must also delete its log rows, which is what CASCADE on jobId stands for.
    EXPECT_EQ(rows(pool, QStringLiteral("SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                        "pragma_foreign_key_list('execution_logs')")),
              QStringList{QStringLiteral("jobs|jobId|id|CASCADE")});
    EXPECT_EQ(rows(pool, columns.arg(u"services")),
              (QStringList{
                  QStringLiteral("id|TEXT|0|NULL|1"), QStringLiteral("name|TEXT|1|NULL|0"),
                  QStringLiteral("command|TEXT|1|NULL|0"), QStringLiteral("workingDirectory|TEXT|1|NULL|0"),
                  QStringLiteral("port|INTEGER|0|NULL|0"), QStringLiteral("autoStart|BOOLEAN|1|0|0"),
                  QStringLiteral("keepAlive|BOOLEAN|1|1|0"), QStringLiteral("importedPlistPath|TEXT|0|NULL|0"),
                  QStringLiteral("importedLabel|TEXT|0|NULL|0"), QStringLiteral("createdAt|DATETIME|1|NULL|0"),
              }));

    // A second start changes nothing: same schema cookie, same ledger, and rows stay.
    const QStringList schemaVersion = rows(pool, QStringLiteral("PRAGMA schema_version"));
    // The insert leaves out isActive, jobType and executionPermission, so it also relies on their
    // defaults to satisfy NOT NULL.
    pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO jobs (id, name, schedule, command, createdAt, updatedAt) "
                                 "VALUES ('J', 'n', '* * * * *', 'true', '2026-01-01 00:00:00.000', "
                                 "'2026-01-01 00:00:00.000')"));
    });
    // Ends the first service before the second start. The pool reference above came from this
    // service, so the checks below go through the new one instead.
    setup.service.reset();
    DatabaseService::Setup again = DatabaseService::open();
    ASSERT_TRUE(again.service) << again.error.toStdString();
    // SQLite raises this number whenever the schema changes, so equality also rules out a table
    // being dropped and created again in the same shape.
    EXPECT_EQ(rows(again.service->writer(), QStringLiteral("PRAGMA schema_version")), schemaVersion);
    EXPECT_EQ(Migrator::appliedIdentifiers(again.service->writer()), allMigrations);
    EXPECT_EQ(again.service->fetchAllJobs().size(), 1);
}

TEST(DatabaseSetup, EachRecordTableNamesExactlyTheColumnsOfItsMigratedTable)
{
    // A column added by a migration but not to its record's table would never be written or read (and the
    // other way round every statement on the table would fail).
    test::TempHome home;
    DatabaseService::Setup setup = DatabaseService::openInFolder(home.path());
    ASSERT_TRUE(setup.service) << setup.error.toStdString();
    // Sorted by name because migrations append columns physically, while a record's table may list
    // them in another order. Only the set of names has to agree.
    const auto migrated = [&](const QString& table) {
        QStringList names = rows(setup.service->writer(),
                                 QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        names.sort();
        return names;
    };
    // Takes the list by value so that sorting does not touch the caller's list.
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    EXPECT_EQ(sorted(JobQueries::table().columnNames()), migrated(JobQueries::table().name()));
    EXPECT_EQ(sorted(RunQueries::table().columnNames()), migrated(RunQueries::table().name()));
    EXPECT_EQ(sorted(ServiceQueries::table().columnNames()), migrated(ServiceQueries::table().name()));
}

TEST(DatabaseSetup, FolderRulesFollowTheEnvironment)
{
    // Pointing TMPDIR into the temporary home keeps the test-run folder inside it. The expected
    // name carries this process's id.
    test::TempHome home;
    home.setEnv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    QDir(home.path()).mkdir(QStringLiteral("tmp"));
    const QString testFolder =
        home.filePath(QStringLiteral("tmp/VelmoraTests-%1").arg(QCoreApplication::applicationPid()));

    // For both variables nullopt means unset, while an empty byte array means set but empty. The
    // difference decides the first case, where an empty test variable still counts as a test run,
    // but not the last two, where an empty and an unset database folder give the same result.
    struct Case
    {
        const char* name;
        std::optional<QByteArray> xcTest;
        std::optional<QByteArray> dbDir;
        QString expected;
    };
    const Case cases[] = {
        {"test run, even empty, wins", QByteArray(), QByteArray("/elsewhere"), testFolder},
        {"database folder variable", std::nullopt, home.filePath(QStringLiteral("custom")).toUtf8(),
         home.filePath(QStringLiteral("custom"))},
        {"relative to the current folder", std::nullopt, QByteArray("rel/db"), QDir::current().filePath(QStringLiteral("rel/db"))},
        {"empty variable falls back to the data folder", std::nullopt, QByteArray(),
         home.filePath(QStringLiteral(".local/share/Velmora"))},
        {"unset falls back too", std::nullopt, std::nullopt, home.filePath(QStringLiteral(".local/share/Velmora"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or removed on every pass, so nothing left by the previous case
        // can influence the next one.
        c.xcTest ? home.setEnv("XCTestConfigurationFilePath", *c.xcTest) : home.unsetEnv("XCTestConfigurationFilePath");
        c.dbDir ? home.setEnv("VELMORA_DB_DIR", *c.dbDir) : home.unsetEnv("VELMORA_DB_DIR");
        const DatabaseFolder folder = prepareDatabaseFolder();
        EXPECT_EQ(folder.error, QString());
        EXPECT_EQ(folder.path, c.expected);
        // Resolving the path also creates the folder, so the caller can open a file in it right
        // away.
        EXPECT_TRUE(QFileInfo(c.expected).isDir());
    }
    // The relative case was created under the current folder, outside the temporary home, so it
    // has to be removed by hand.
    QDir(QDir::current().filePath(QStringLiteral("rel"))).removeRecursively();

    // An existing folder keeps its mode.
    const QString open = home.filePath(QStringLiteral("open"));
    // The mode given to mkdir is reduced by the umask: under 077 it would become 0700. The chmod
    // that follows makes it exactly 0755, so the later check compares against a known start.
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    // A set test variable would win over the database folder, and the prepared folder would never
    // be used.
    home.unsetEnv("XCTestConfigurationFilePath");
    home.setEnv("VELMORA_DB_DIR", open.toUtf8());
    ASSERT_TRUE(DatabaseService::open().service);
    EXPECT_EQ(test::fileMode(open), 0755u);
}

TEST(DatabaseSetup, TestFolderMustBeARealFolderOfThisUser)
{
    test::TempHome home;
    home.setEnv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    home.setEnv("XCTestConfigurationFilePath", "");
    QDir(home.path()).mkdir(QStringLiteral("tmp"));
    QDir(home.path()).mkdir(QStringLiteral("target"));
    const QString testFolder =
        home.filePath(QStringLiteral("tmp/VelmoraTests-%1").arg(QCoreApplication::applicationPid()));

    // The link points to an existing directory, so a check that follows links would accept it.
    // Only looking at the entry itself can tell the difference.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("target")), testFolder));
    EXPECT_FALSE(prepareDatabaseFolder().error.isEmpty()) << "followed a planted link";
    QFile::remove(testFolder);
    // A plain file now occupies the name. This time the call goes through open, which shows that
    // the folder error reaches the service's caller.
    test::writeFile(testFolder, "x");
    EXPECT_FALSE(DatabaseService::open().error.isEmpty());
    QFile::remove(testFolder);
    // With the name free again the same call succeeds, so the two failures came from what occupied
    // the path and not from the surroundings.
    EXPECT_EQ(prepareDatabaseFolder().error, QString());
    EXPECT_EQ(test::fileMode(testFolder), 0700u);
}

TEST(DatabaseSetup, BadFoldersAndFilesFailWithAClearError)
{
    test::TempHome home;
    test::writeFile(home.filePath(QStringLiteral("plain")), "x");
    // The parent "plain" is a file, so no folder can be created below it. The error has to contain
    // that path to tell the user where the problem lies.
    home.setEnv("VELMORA_DB_DIR", home.filePath(QStringLiteral("plain/db")).toUtf8());
    DatabaseService::Setup underFile = DatabaseService::open();
    EXPECT_FALSE(underFile.service);
    EXPECT_TRUE(underFile.error.contains(home.filePath(QStringLiteral("plain")))) << underFile.error.toStdString();

    const QString corrupt = home.filePath(QStringLiteral("corrupt"));
    // 4096 bytes of 0x7f have no SQLite header, so the file cannot be read as a database. Its
    // content is compared afterwards because a failed start must not overwrite or recreate a file
    // it did not understand.
    test::writeFile(corrupt + u"/velmora.db", QByteArray(4096, '\x7f'));
    DatabaseService::Setup notADatabase = DatabaseService::openInFolder(corrupt);
    EXPECT_FALSE(notADatabase.service);
    EXPECT_EQ(notADatabase.error, QStringLiteral("file is not a database"));
    EXPECT_EQ(test::readFile(corrupt + u"/velmora.db"), QByteArray(4096, '\x7f'));

    const QString folderInTheWay = home.filePath(QStringLiteral("folder"));
    // Creates a directory with the name of the database file, so opening it as a file must fail.
    QDir().mkpath(folderInTheWay + u"/velmora.db");
    EXPECT_FALSE(DatabaseService::openInFolder(folderInTheWay).service);
}

TEST(DatabaseSetup, FileStoppedAfterMigration5GetsTheUsageCopy)
{
    test::TempHome home;
    const QString folder = home.filePath(QStringLiteral("v5"));
    // Four log rows cover the inputs of the copy: token counts, cost with cache reads, a session
    // id alone, and no usage at all. At this stage only the claude columns exist, so the ai
    // columns cannot be filled here.
    buildOldFile(folder, 5,
                 QStringLiteral("INSERT INTO jobs (id, name, schedule, command, createdAt, updatedAt) VALUES "
                                "('J', 'j', '@daily', 'true', '2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000');"
                                "INSERT INTO execution_logs (id, jobId, startedAt, trigger, claudeInputTokens, "
                                "claudeOutputTokens) VALUES ('TOKENS', 'J', '2026-01-01 01:00:00.000', 'scheduled', 100, 20);"
                                "INSERT INTO execution_logs (id, jobId, startedAt, trigger, claudeTotalCostUSD, "
                                "claudeCacheReadInputTokens, claudeSessionId) VALUES ('COST', 'J', "
                                "'2026-01-01 02:00:00.000', 'manual', 0.25, 5, 'sess');"
                                "INSERT INTO execution_logs (id, jobId, startedAt, trigger, claudeSessionId) VALUES "
                                "('SESSION', 'J', '2026-01-01 03:00:00.000', 'scheduled', 'only');"
                                "INSERT INTO execution_logs (id, jobId, startedAt, trigger) VALUES "
                                "('PLAIN', 'J', '2026-01-01 04:00:00.000', 'scheduled');"));
    DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    ASSERT_TRUE(setup.service) << setup.error.toStdString();
    // TOKENS gets total 100 + 20 = 120, with missing parts counted as zero, and COST gets 5 from
    // its cache reads alone. Reasoning tokens become 0 while other absent values stay NULL. A
    // session id by itself does not count as usage, so SESSION keeps NULL throughout, even for the
    // session.
    EXPECT_EQ(rows(setup.service->writer(),
                   QStringLiteral("SELECT id, executionRuntime, aiTotalCostUSD, aiInputTokens, aiOutputTokens, "
                                  "aiCacheCreationInputTokens, aiCacheReadInputTokens, aiReasoningOutputTokens, "
                                  "aiTotalTokens, aiSessionId FROM execution_logs ORDER BY startedAt")),
              (QStringList{QStringLiteral("TOKENS|claude|NULL|100|20|NULL|NULL|0|120|NULL"),
                           QStringLiteral("COST|claude|0.25|NULL|NULL|NULL|5|0|5|sess"),
                           QStringLiteral("SESSION|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"),
                           QStringLiteral("PLAIN|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL")}));
    // Reads the same row through the record layer, to show that the copied text "claude" maps to
    // the enum value.
    const std::optional<ExecutionLog> tokens = setup.service->fetchLog(QStringLiteral("TOKENS"));
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->executionRuntime, AIRuntimeKind::Claude);
    EXPECT_EQ(tokens->aiTotalTokens, 120);
}

TEST(DatabaseSetup, FileStoppedAfterMigration8GetsPermissionsByKind)
{
    test::TempHome home;
    // Names no permission column, because the table has none after eight migrations. The same text
    // also works once the column exists, in which case its default applies.
    const QString jobs = QStringLiteral(
        "INSERT INTO jobs (id, name, schedule, command, jobType, prompt, createdAt, updatedAt) VALUES "
        "('SHELL', 's', '@daily', 'true', 'command', NULL, '2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000'),"
        "('PROMPT', 'p', '@daily', '', 'claudePrompt', 'hi', '2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000');");
    const QString v8 = home.filePath(QStringLiteral("v8"));
    buildOldFile(v8, 8, jobs);
    DatabaseService::Setup setup = DatabaseService::openInFolder(v8);
    ASSERT_TRUE(setup.service) << setup.error.toStdString();
    // Existing shell jobs become unrestricted and prompt jobs restricted, although the column
    // default is restricted. PROMPT comes first because the rows are ordered by id.
    EXPECT_EQ(rows(setup.service->writer(), QStringLiteral("SELECT id, executionPermission FROM jobs ORDER BY id")),
              (QStringList{QStringLiteral("PROMPT|restricted"), QStringLiteral("SHELL|unrestricted")}));

    // A file that already has the column keeps its values and only gains the ledger row; a start-time index
    // that already exists lets its migration pass.
    const QString manual = home.filePath(QStringLiteral("manual"));
    // Stops at 6 so that the index can be created by hand before migration 7, which would create
    // it itself.
    buildOldFile(manual, 6,
                 QStringLiteral("CREATE INDEX idx_execution_logs_startedAt ON execution_logs(startedAt);"));
    {
        // The count runs from the start of the list, so 8 applies just migrations 7 and 8 here.
        // The scope ends the pool before the service opens the file.
        Pool pool(manual + u"/velmora.db");
        databaseMigrator().migrateFirst(pool, 8);
        pool.write([&](Connection& c) {
            c.execute(QStringLiteral("ALTER TABLE jobs ADD COLUMN executionPermission TEXT NOT NULL DEFAULT 'restricted'"));
            // Inserted after the column was added, so both jobs take the default restricted. SHELL
            // staying restricted below proves that the update for existing shell jobs was skipped;
            // otherwise it would read unrestricted.
            c.execute(jobs);
        });
    }
    DatabaseService::Setup kept = DatabaseService::openInFolder(manual);
    ASSERT_TRUE(kept.service) << kept.error.toStdString();
    EXPECT_EQ(rows(kept.service->writer(), QStringLiteral("SELECT id, executionPermission FROM jobs ORDER BY id")),
              (QStringList{QStringLiteral("PROMPT|restricted"), QStringLiteral("SHELL|restricted")}));
    EXPECT_EQ(Migrator::appliedIdentifiers(kept.service->writer()), allMigrations);
}

TEST(DatabaseSetup, ForeignServicesTableStopsStartUpWithTheSetupMessage)
{
    test::TempHome home;
    const QString folder = home.filePath(QStringLiteral("clash"));
    // Nine migrations leave only the services table to be created, and a table of that name with
    // other columns is already in its place.
    buildOldFile(folder, 9, QStringLiteral("CREATE TABLE services (whatever TEXT)"));

    DatabaseService::Setup setup = DatabaseService::openInFolder(folder);
    EXPECT_FALSE(setup.service);
    const QString expected = QStringLiteral("Migration \"20260831_add_services\" failed: table services already exists");
    EXPECT_EQ(setup.error, expected);
    {
        // The failed step must leave no ledger row, while the nine earlier ones remain, and the
        // existing table must keep its single column. The scope ends this pool before the
        // application opens the same file.
        Pool pool(folder + u"/velmora.db");
        EXPECT_EQ(Migrator::appliedIdentifiers(pool), allMigrations.mid(0, 9));
        EXPECT_EQ(rows(pool, QStringLiteral("SELECT name FROM pragma_table_info('services')")),
                  QStringList{QStringLiteral("whatever")});
    }

    // The application itself ends with the message and a failure status, before any window exists.
    const QString app = qEnvironmentVariable("VELMORA_BINARY_DIR") + u"/src/app/velmora";
    // The path depends on VELMORA_BINARY_DIR. If it is unset the path starts at /src, and the
    // printed value makes that visible.
    ASSERT_TRUE(QFileInfo(app).isExecutable()) << app.toStdString();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DB_DIR"), folder);
    // The offscreen platform lets the program start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Left in place, this variable would send the program to its test folder instead of the
    // prepared one, and it would not meet the clash.
    env.remove(QStringLiteral("XCTestConfigurationFilePath"));
    process.setProcessEnvironment(env);
    process.start(app, {});
    // Waits at most 30 seconds. A program that starts normally and keeps running, or one that
    // cannot be started, makes this fail.
    ASSERT_TRUE(process.waitForFinished(30000));
    // The exit code is only meaningful after a normal exit, so a crash must be ruled out before a
    // nonzero code counts as a reported failure.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(DatabaseService::setupFailureMessage(expected)));
}

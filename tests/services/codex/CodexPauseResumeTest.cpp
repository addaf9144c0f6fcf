/*
 * Pauses and resumes automations through the store and checks what reaches the disk. An automation
 * is loaded from a definition file, a database row or both, then toggled, and a successful toggle
 * is followed by a reload that emits automationsChanged. The fixture points CODEX_HOME into a
 * temporary home and stops the clock at a known instant, so the written time stamps can be
 * compared exactly. File bytes and rows are read back independently of the store, and failures
 * must leave an error and cause no reload.
 */
#include "core/files/Utf8File.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/codex/CodexStatusWriter.h"
#include "support/CodexHomeFixture.h"
#include "support/FakeClock.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The same instant in two forms, for the clock and for the expected file text. They must be
// changed together.
const QDateTime kPauseNow = QDateTime::fromMSecsSinceEpoch(1'711'800'000'123);
const QByteArray kPauseNowMs = "1711800000123";

struct Row
{
    QString status;
    qint64 updatedAt = 0;
};

// Reads through a connection of its own, so it sees what was committed and not what the store
// remembers. A missing row gives an empty status and 0.
Row readRow(const QString& databasePath, const QString& id)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT status, updated_at FROM automations WHERE id = ?", -1, &statement, nullptr);
    const QByteArray key = id.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the key during this call.
    sqlite3_bind_text(statement, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    Row row;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        row.status = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        row.updatedAt = sqlite3_column_int64(statement, 1);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return row;
}

// The inode shows whether a path still names the same file, which equal contents could not tell.
struct FileId
{
    ino_t inode = 0;
    mode_t mode = 0;
};

FileId fileId(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits, so a regular file with mode 0640 compares equal to 0640
    // and not to 0100640.
    return {st.st_ino, static_cast<mode_t>(st.st_mode & 07777)};
}

class CodexPauseResumeTest : public ::testing::Test
{
protected:
    // The members, the store among them, are built before this body runs. The store can therefore
    // find the temporary folder only by looking up CODEX_HOME after its construction.
    CodexPauseResumeTest()
        : codex(home.filePath(QStringLiteral("codex")))
    {
        home.setEnv("CODEX_HOME", codex.home().toUtf8());
    }

    /** Loads through the store, as the window does, and gives the automation with `id`. */
    CodexAutomation loaded(const QString& id)
    {
        // The spy must exist before the reload is asked for, or an early signal would be missed.
        QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);
        store.reload();
        EXPECT_TRUE(test::waitForCount(changed, 1));
        for (const CodexAutomation& a : store.automations()) {
            if (a.id == id) {
                return a;
            }
        }
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and an empty automation lets the test run on.
        ADD_FAILURE() << "no automation " << id.toStdString();
        return {};
    }

    /** Toggles and waits for the reload that follows. */
    void toggleAndReload(const CodexAutomation& automation)
    {
        // Created after any earlier load, so the one signal waited for belongs to this toggle.
        QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);
        store.toggleAutomation(automation);
        // The text after the check is evaluated only when the check fails, which is when the error
        // holds a value to dereference. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_EQ(store.error(), std::nullopt) << store.error()->toStdString();
        ASSERT_TRUE(test::waitForCount(changed, 1));
    }

    // The row starts with updated_at = 1, so a later write of the clock's time is easy to tell
    // from the old value.
    void createDatabaseRow(const char* status)
    {
        codex.createDatabase();
        codex.execute(
            QStringLiteral("INSERT INTO automations (id, name, status, updated_at) VALUES ('both', 'B', '%1', 1)")
                .arg(QString::fromUtf8(status)));
    }

    // Members are built in this order: codex takes its path from home and store takes clock, so
    // each must follow what it uses.
    test::TempHome home;
    test::CodexHomeFixture codex;
    test::FakeClock clock{kPauseNow};
    CodexAutomationStore store{clock};
};

} // namespace

TEST(CodexStatusWriter, ToggledStatusPausesOnlyActive)
{
    // Active in any letter case becomes PAUSED. Everything else, even an empty or unknown status,
    // becomes ACTIVE, so a second toggle of an odd status pauses it.
    const struct
    {
        const char* status;
        const char* toggled;
    } cases[] = {{"ACTIVE", "PAUSED"}, {"active", "PAUSED"}, {"PAUSED", "ACTIVE"}, {"", "ACTIVE"}, {"odd", "ACTIVE"}};
    for (const auto& c : cases) {
        CodexAutomation a;
        a.status = QString::fromUtf8(c.status);
        EXPECT_EQ(CodexStatusWriter::toggledStatus(a), QString::fromUtf8(c.toggled)) << c.status;
    }
}

TEST_F(CodexPauseResumeTest, FileOnlyAutomationRewritesTwoLinesAtomicallyAndReloads)
{
    // The text mixes a comment, CRLF line ends, a tab before the status key and a non-ASCII
    // letter, to show which bytes a rewrite keeps.
    const QByteArray before = "# keep this comment\r\n"
                              "id = \"daily\"\r\n"
                              "name = \"Daily\"\r\n"
                              "\tstatus = \"ACTIVE\"\r\n"
                              "created_at = 1700000000000\r\n"
                              "prompt = \"caf\xc3\xa9\"\r\n";
    const QString path = codex.writeDefinition(QStringLiteral("daily"), before);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // Taken after the chmod, so the mode to be kept is not simply the default for new files.
    const FileId old = fileId(path);

    toggleAndReload(loaded(QStringLiteral("daily")));

    const QByteArray written = test::readFile(path);
    // The status line is replaced where it stands and loses its tab. The missing updated_at goes
    // in right after created_at and takes over the CRLF ending, and the other lines keep their
    // bytes.
    EXPECT_EQ(written.toStdString(), QByteArray("# keep this comment\r\n"
                                                "id = \"daily\"\r\n"
                                                "name = \"Daily\"\r\n"
                                                "status = \"PAUSED\"\r\n"
                                                "created_at = 1700000000000\r\n"
                                                "updated_at = " +
                                                kPauseNowMs +
                                                "\r\n"
                                                "prompt = \"caf\xc3\xa9\"\r\n")
                                         .toStdString());
    const FileId now = fileId(path);
    EXPECT_NE(now.inode, old.inode); // replaced by rename, never written in place
    EXPECT_EQ(now.mode, 0640u);
    // Hidden files are listed as well, so a leftover temporary file under a dotted name would show
    // up.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("automation.toml")});
    ASSERT_EQ(store.automations().size(), 1);
    EXPECT_EQ(store.automations()[0].status, QStringLiteral("PAUSED"));
    EXPECT_EQ(store.automations()[0].updatedAtMS, kPauseNow.toMSecsSinceEpoch());

    // The second toggle starts from the reloaded automation. With the old copy, whose status is
    // ACTIVE, it would write PAUSED again.
    toggleAndReload(store.automations()[0]);
    EXPECT_TRUE(test::readFile(path).contains("\r\nstatus = \"ACTIVE\"\r\n"));
}

TEST_F(CodexPauseResumeTest, MissingLinesAreInsertedOrAppended)
{
    // A missing status goes after name and a missing updated_at after created_at; without those
    // anchors they go to the end, status first. A final newline is neither added nor lost. The
    // empty file counts as one empty line, so its result starts with a newline and ends without
    // one.
    const struct
    {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"after name and created_at", "id = \"x\"\nname = \"n\"\ncreated_at = 1\nz = 2",
         "id = \"x\"\nname = \"n\"\nstatus = \"PAUSED\"\ncreated_at = 1\nupdated_at = " + kPauseNowMs + "\nz = 2"},
        {"appended", "id = \"x\"\n", "id = \"x\"\nstatus = \"PAUSED\"\nupdated_at = " + kPauseNowMs + "\n"},
        {"empty file", "", "\nstatus = \"PAUSED\"\nupdated_at = " + kPauseNowMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = codex.writeDefinition(QStringLiteral("x"), c.before);
        // None of these files has a status, and the toggle writes PAUSED, so a missing status is
        // loaded as active.
        CodexAutomation a = loaded(QStringLiteral("x"));
        toggleAndReload(a);
        EXPECT_EQ(test::readFile(path), c.after);
    }
}

TEST_F(CodexPauseResumeTest, DatabaseRowIsWrittenBeforeTheFile)
{
    // File and row disagree here, which shows whose status the toggle starts from.
    const QString path = codex.writeDefinition(QStringLiteral("both"), "id = \"both\"\nstatus = \"ACTIVE\"\n");
    createDatabaseRow("PAUSED");
    CodexAutomation both = loaded(QStringLiteral("both"));
    ASSERT_EQ(both.status, QStringLiteral("PAUSED")); // the row wins

    toggleAndReload(both);
    const Row row = readRow(codex.databasePath(), QStringLiteral("both"));
    EXPECT_EQ(row.status, QStringLiteral("ACTIVE"));
    EXPECT_EQ(row.updatedAt, kPauseNow.toMSecsSinceEpoch());
    // The toggle turns the row's PAUSED into ACTIVE and writes that to both places. The file
    // already said ACTIVE, so its one visible change is the added updated_at line.
    EXPECT_EQ(test::readFile(path),
              QByteArray("id = \"both\"\nstatus = \"ACTIVE\"\nupdated_at = " + kPauseNowMs + "\n"));
    EXPECT_EQ(store.automations()[0].status, QStringLiteral("ACTIVE"));
}

TEST_F(CodexPauseResumeTest, DatabaseOnlyAutomationChangesOnlyTheRow)
{
    createDatabaseRow("ACTIVE");
    CodexAutomation a = loaded(QStringLiteral("both"));
    // Without a definition file, the automation carries the database's path as its file path.
    ASSERT_EQ(a.filePath, codex.databasePath());

    toggleAndReload(a);
    EXPECT_EQ(readRow(codex.databasePath(), QStringLiteral("both")).status, QStringLiteral("PAUSED"));
    // The home still holds nothing but the database folder, so no definition was created for the
    // automation.
    EXPECT_EQ(QDir(codex.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("sqlite")});
}

TEST_F(CodexPauseResumeTest, VanishedRowStillRewritesTheFile)
{
    const QString path = codex.writeDefinition(QStringLiteral("both"), "id = \"both\"\nname = \"B\"\n");
    createDatabaseRow("ACTIVE");
    CodexAutomation a = loaded(QStringLiteral("both"));
    // The row goes away after loading, so the update matches nothing. That does not count as an
    // error, and the file is still written.
    codex.execute(QStringLiteral("DELETE FROM automations"));

    toggleAndReload(a);
    EXPECT_EQ(test::readFile(path),
              QByteArray("id = \"both\"\nname = \"B\"\nstatus = \"PAUSED\"\nupdated_at = " + kPauseNowMs + "\n"));
}

TEST_F(CodexPauseResumeTest, FailuresSetTheErrorLeaveTheFileAndDoNotReload)
{
    const QByteArray original = "id = \"both\"\nname = \"B\"\nstatus = \"ACTIVE\"\n";
    const QString path = codex.writeDefinition(QStringLiteral("both"), original);
    createDatabaseRow("ACTIVE");
    const CodexAutomation a = loaded(QStringLiteral("both"));
    // Set up after the load, whose own signal must not count. It watches all three failures below
    // and is checked once at the end.
    QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);

    // The database is no longer a database: the file must stay as it was.
    QDir(codex.home() + QStringLiteral("/sqlite")).removeRecursively();
    // The whole folder was removed first, so no side file of the former database is left next to
    // these bytes.
    test::CodexHomeFixture::writeBytes(codex.databasePath(), QByteArray(4096, 'x'));
    store.toggleAutomation(a);
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->contains(codex.databasePath())) << store.error()->toStdString();
    // The database is written before the file, so a failure there must stop the toggle with the
    // file untouched.
    EXPECT_EQ(test::readFile(path), original);

    // The database is locked by the Codex tool for longer than the busy time-out.
    QDir(codex.home() + QStringLiteral("/sqlite")).removeRecursively();
    // With a rollback journal, BEGIN EXCLUSIVE shuts out readers as well as writers, so the toggle
    // is blocked at whichever access comes first.
    codex.createDatabase(test::CodexHomeFixture::Schema::Complete, test::CodexHomeFixture::Journal::Rollback);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(codex.databasePath()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The same automation, loaded as ACTIVE, is passed each time, so each attempt tries to pause
    // it whatever the earlier ones did.
    store.toggleAutomation(a);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->contains(QStringLiteral("database is locked"))) << store.error()->toStdString();
    EXPECT_EQ(test::readFile(path), original);

    // A definition file that is no longer UTF-8 (the row is written, the file is not).
    QDir(codex.home() + QStringLiteral("/sqlite")).removeRecursively();
    createDatabaseRow("ACTIVE");
    // A lone E9 byte followed by a quote is not valid UTF-8.
    test::CodexHomeFixture::writeBytes(path, "name = \"caf\xe9\"\n");
    store.toggleAutomation(a);
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->contains(path)) << store.error()->toStdString();
    EXPECT_EQ(test::readFile(path), "name = \"caf\xe9\"\n");
    // The row is not rolled back when the file fails, so after this error the two disagree: the
    // row is PAUSED and the file is as before.
    EXPECT_EQ(readRow(codex.databasePath(), QStringLiteral("both")).status, QStringLiteral("PAUSED"));

    // A reload would signal from the event loop, so the test gives it 200 ms to appear before
    // concluding that there was none.
    EXPECT_FALSE(test::waitUntil([&] { return changed.count() > 0; }, 200));
}

TEST_F(CodexPauseResumeTest, DeletedDefinitionFileFailsWithNoSuchFile)
{
    const QString path = codex.writeDefinition(QStringLiteral("gone"), "id = \"gone\"\n");
    const CodexAutomation a = loaded(QStringLiteral("gone"));
    // Removed after loading, so the store still holds an automation whose file is gone.
    QFile::remove(path);
    QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);

    store.toggleAutomation(a);
    EXPECT_EQ(store.error(), missingFileDescription(path));
    EXPECT_FALSE(QFile::exists(path));
    // The failed toggle does not reload, so the stale entry stays in the list and the file is not
    // created anew.
    EXPECT_EQ(store.automations().size(), 1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(CodexPauseResumeTest, FolderInTheWayOfTheRewriteReportsTheFile)
{
    // The temporary file goes beside the definition; a definition that is a folder cannot be read.
    const QString folder = codex.automationsDir() + QStringLiteral("/dir/automation.toml");
    QDir().mkpath(folder);
    // Built by hand and never loaded: the toggle works from the automation it is given and does
    // not need it in the store's list.
    CodexAutomation a;
    a.id = QStringLiteral("dir");
    a.status = QStringLiteral("ACTIVE");
    a.filePath = folder;
    store.toggleAutomation(a);
    ASSERT_TRUE(store.error());
    EXPECT_TRUE(store.error()->contains(folder)) << store.error()->toStdString();
}

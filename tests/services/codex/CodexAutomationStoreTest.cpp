// Read on a clock in Europe/Berlin: summer time starts 2024-03-31 at 02:00.
#include "services/codex/CodexAutomationStore.h"
#include "core/files/Utf8File.h"
#include "services/codex/CodexDatabase.h"
#include "support/CodexHomeFixture.h"
#include "support/FakeClock.h"
#include "support/SignalWait.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmora;

namespace {

// A function-local static is built on first call, here by the initializer of kNow before main()
// runs. Callers share the one zone and may keep the reference.
const QTimeZone& berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// Names the zone explicitly, so expected times do not depend on the time zone of the machine
// running the tests.
QDateTime berlinTime(const QDate& day, const QTime& time)
{
    return QDateTime(day, time, berlin());
}

// Saturday noon, the day before the clocks go forward.
const QDateTime kNow = berlinTime(QDate(2024, 3, 30), QTime(12, 0));

// Keeps the order of the list, so one comparison checks both which automations were loaded and how
// they were sorted.
QStringList ids(const QList<CodexAutomation>& automations)
{
    QStringList list;
    for (const CodexAutomation& a : automations) {
        list.append(a.id);
    }
    return list;
}

// Returns a pointer into the given list, valid only while that list lives unchanged, or null when
// no automation has the id. Tests assert on it before use where an automation could be absent.
const CodexAutomation* find(const QList<CodexAutomation>& automations, const QString& id)
{
    for (const CodexAutomation& a : automations) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

/** A Codex home with file-only, database-only and merged automations, hidden and misnamed files. */
class CodexStoreTest : public ::testing::Test
{
protected:
    CodexStoreTest()
        : codex(home.filePath(QStringLiteral("codex")))
    {
        // reload() takes no path, so the environment is what leads a store to the temporary Codex
        // home instead of the user's own.
        home.setEnv("CODEX_HOME", codex.home().toUtf8());
    }

    // Writes six automations that a load must find (daily, weekly, hourly, nosched-a, nosched-b
    // and both) and three it must not: two below dot folders and one with a capital letter in the
    // file name. Several tests expect exactly these six, so a definition added here changes their
    // counts.
    void writeDefinitions()
    {
        // The id differs from the folder name on purpose: the automation is known by the id in the
        // file, while its runs are stored under the folder's name.
        codex.writeDefinition(QStringLiteral("daily-report"),
                              "id = \"daily\"\nname = \"Daily report\"\nrrule = \"FREQ=DAILY;BYHOUR=2;BYMINUTE=30\"\n");
        codex.writeRun(QStringLiteral("daily-report"), QDate(2024, 3, 29), {{QStringLiteral("output.log"), "done"}});
        codex.writeRun(QStringLiteral("daily-report"), QDate(2024, 3, 28),
                       {{QStringLiteral("status.json"), R"({"status": "failed"})"}});
        // Older than the other two runs but written last. It checks that runs are sorted by date
        // and that this one falls outside the 14-day count.
        codex.writeRun(QStringLiteral("daily-report"), QDate(2024, 2, 1), {{QStringLiteral("exit_code"), "0"}});
        codex.writeDefinition(QStringLiteral("team/weekly"),
                              "id = \"weekly\"\nname = \"weekly sync\"\nrrule = \"FREQ=WEEKLY;BYDAY=SU;BYHOUR=9\"\n");
        codex.writeDefinition(QStringLiteral("hourly"),
                              "id = \"hourly\"\nrrule = \"FREQ=HOURLY;INTERVAL=3;BYMINUTE=15\"\n");
        codex.writeDefinition(QStringLiteral("b"), "id = \"nosched-b\"\nname = \"beta\"\n");
        // The rule is present but yields no next run, so the automation sorts with the unscheduled
        // ones and shows the raw rule as its description.
        codex.writeDefinition(QStringLiteral("a"), "id = \"nosched-a\"\nname = \"Alpha\"\nrrule = \"FREQ=MONTHLY\"\n");
        // Shares its id with a database row. Each side has values the other lacks, so the merged
        // result shows field by field which source was used.
        codex.writeDefinition(QStringLiteral("both"),
                              "id = \"both\"\nkind = \"heartbeat\"\nname = \"File name\"\nprompt = \"file prompt\"\n"
                              "model = \"file-model\"\nexecution_environment = \"worktree\"\n"
                              "cwds = [\"/file/cwd\"]\nupdated_at = 77\n");
        codex.writeRun(QStringLiteral("both"), QDate(2024, 3, 1), {{QStringLiteral("log"), "x"}});
        codex.writeDefinition(QStringLiteral(".hidden"), "id = \"hidden\"\n");
        codex.writeDefinition(QStringLiteral("visible/.secret/deep"), "id = \"hidden-deep\"\n");
        // Written byte for byte under its own path, because the point is the file name:
        // Automation.toml must not be taken for automation.toml.
        test::CodexHomeFixture::writeBytes(codex.automationsDir() + QStringLiteral("/wrongcase/Automation.toml"),
                                           "id = \"wrongcase\"\n");
    }

    // Adds one row that merges with the file automation "both", one known only to the database,
    // and one without an id, which a load must drop. Tests of broken or locked databases pass
    // another schema or journal mode.
    void writeDatabase(test::CodexHomeFixture::Schema schema = test::CodexHomeFixture::Schema::Complete,
                       test::CodexHomeFixture::Journal journal = test::CodexHomeFixture::Journal::Wal)
    {
        codex.createDatabase(schema, journal);
        codex.execute(QStringLiteral(
            "INSERT INTO automations (id, name, prompt, status, rrule, model, reasoning_effort, cwds, created_at, "
            "updated_at) VALUES "
            "('both', NULL, 'db prompt', 'PAUSED', 'FREQ=DAILY;BYHOUR=18', NULL, 'low', '[]', 1000, NULL),"
            "('dbonly', 'DB only', NULL, NULL, 'FREQ=HOURLY;INTERVAL=2', 'db-model', NULL, '[\"/db/cwd\"]', 5, 6),"
            "(NULL, 'no id', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"));
        // The other schemas lack the runs table or the inbox_summary column, so this insert would
        // fail on them.
        if (schema == test::CodexHomeFixture::Schema::Complete) {
            codex.execute(QStringLiteral(
                "INSERT INTO automation_runs (thread_id, automation_id, status, inbox_title, inbox_summary, "
                "created_at, archived_reason) VALUES "
                "('t3', 'both', 'FAILED', NULL, NULL, 1711700003000, ' too old'),"
                "('t1', 'both', 'pending_review', '', '  ', 1711700001000, NULL),"
                "('t2', 'both', 'Done', ' Title ', 'Summary', 1711700002000, NULL),"
                "(NULL, 'both', 'DONE', NULL, NULL, 1711700004000, NULL),"
                "('t5', 'both', 'DONE', NULL, NULL, 'not a time', NULL),"
                "('t6', 'dbonly', NULL, NULL, NULL, 1500, NULL);"));
        }
    }

    // Declared before codex, whose constructor argument is a path inside this home; swapping the
    // two would use home before it is built.
    test::TempHome home;
    test::CodexHomeFixture codex;
    test::FakeClock clock{kNow, berlin()};
};

} // namespace

TEST_F(CodexStoreTest, CodexHomeHonoursEnvironment)
{
    EXPECT_EQ(CodexAutomationStore::codexHome(), codex.home());
    // An empty variable counts as unset and leads to .codex in the home folder.
    home.setEnv("CODEX_HOME", "");
    EXPECT_EQ(CodexAutomationStore::codexHome(), home.path() + QStringLiteral("/.codex"));
    // The leading tilde is expanded to the home folder, but the trailing blank stays, since it may
    // be part of a folder name.
    home.setEnv("CODEX_HOME", "~/elsewhere ");
    EXPECT_EQ(CodexAutomationStore::codexHome(), home.path() + QStringLiteral("/elsewhere "));
}

TEST_F(CodexStoreTest, LoadMergesFilesAndDatabaseSortedByNextRunThenName)
{
    writeDefinitions();
    writeDatabase();

    const CodexAutomationStore::LoadResult result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    EXPECT_EQ(result.error, std::nullopt);
    // Seven automations: six from files plus dbonly, with "both" counted once. Those with a next
    // run come first, from 12:15 today to 02:30 on April 1. The two without one follow by name,
    // Alpha before beta.
    EXPECT_EQ(ids(result.automations),
              (QStringList{QStringLiteral("hourly"), QStringLiteral("dbonly"), QStringLiteral("both"),
                           QStringLiteral("weekly"), QStringLiteral("daily"), QStringLiteral("nosched-a"),
                           QStringLiteral("nosched-b")}));
    // Now is exactly 12:00. Every three hours at minute 15 gives 12:15, still ahead in the current
    // hour. Every two hours gives 14:00 and not 12:00, because a run due right now is no longer
    // the next one. The 18:00 of "both" comes from its database row, as its file has no rule.
    const struct
    {
        const char* id;
        std::optional<QDateTime> nextRun;
        const char* description;
    } schedules[] = {
        {"hourly", berlinTime(QDate(2024, 3, 30), QTime(12, 15)), "3時間ごと"},
        {"dbonly", berlinTime(QDate(2024, 3, 30), QTime(14, 0)), "2時間ごと"},
        {"both", berlinTime(QDate(2024, 3, 30), QTime(18, 0)), "毎日 18:00"},
        {"weekly", berlinTime(QDate(2024, 3, 31), QTime(9, 0)), "日曜日 09:00"},
        // 02:30 does not exist on the 31st.
        {"daily", berlinTime(QDate(2024, 4, 1), QTime(2, 30)), "毎日 02:30"},
        {"nosched-a", std::nullopt, "FREQ=MONTHLY"},
        {"nosched-b", std::nullopt, "スケジュールなし"},
    };
    for (const auto& s : schedules) {
        SCOPED_TRACE(s.id);
        const CodexAutomation* a = find(result.automations, QString::fromUtf8(s.id));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->nextRun(kNow, berlin()), s.nextRun);
        EXPECT_EQ(a->scheduleDescription(), QString::fromUtf8(s.description));
    }

    const CodexAutomation* daily = find(result.automations, QStringLiteral("daily"));
    // An assertion, not an expectation, because the lines below index the list and must not run
    // past its end.
    ASSERT_EQ(daily->runs.size(), 3);
    // A run folder carries only a day, so the run is dated to the start of that day in the zone
    // passed to the load.
    EXPECT_EQ(daily->runs[0].date, QDate(2024, 2, 1).startOfDay(berlin()));
    // The failure comes from the status file's content, and the detail names that file. The run
    // after it has only a log, which is enough for a success.
    EXPECT_EQ(daily->runs[1].outcome, CodexAutomationRunOutcome::Failure);
    EXPECT_EQ(daily->runs[1].detail, QStringLiteral("status.json"));
    EXPECT_EQ(daily->runs[2].outcome, CodexAutomationRunOutcome::Success);
    EXPECT_EQ(daily->runs[2].detail, QStringLiteral("result artifact found"));
    // Counts March 28 and 29, which lie within 14 days of March 30, and leaves out February 1.
    EXPECT_EQ(daily->runCount(14, kNow, berlin()), 2);
    EXPECT_EQ(daily->databasePath, std::nullopt);
    EXPECT_EQ(daily->filePath, codex.automationsDir() + QStringLiteral("/daily-report/automation.toml"));

    // Merged: the row wins where it has a value; kind, environment and file path come from the file.
    const CodexAutomation* both = find(result.automations, QStringLiteral("both"));
    // The row's name is NULL, so the file's name stays; the same holds for the model and the
    // update time below.
    EXPECT_EQ(both->name, QStringLiteral("File name"));
    EXPECT_EQ(both->prompt, QStringLiteral("db prompt"));
    EXPECT_EQ(both->status, QStringLiteral("PAUSED"));
    EXPECT_EQ(both->model, QStringLiteral("file-model"));
    EXPECT_EQ(both->reasoningEffort, QStringLiteral("low"));
    EXPECT_EQ(both->kind, QStringLiteral("heartbeat"));
    EXPECT_EQ(both->executionEnvironment, QStringLiteral("worktree"));
    // The row holds an empty JSON list, which counts as no value just as NULL does, so the file's
    // folder is kept.
    EXPECT_EQ(both->cwds, QStringList{QStringLiteral("/file/cwd")});
    EXPECT_EQ(both->createdAtMS, 1000);
    EXPECT_EQ(both->updatedAtMS, 77);
    EXPECT_EQ(both->filePath, codex.automationsDir() + QStringLiteral("/both/automation.toml"));
    EXPECT_EQ(both->databasePath, codex.databasePath());
    // Runs from the database only, oldest first; rows without thread, or with a non-integer time, dropped.
    const struct
    {
        const char* path;
        CodexAutomationRunOutcome outcome;
        const char* detail;
    } runs[] = {
        {"t1", CodexAutomationRunOutcome::PendingReview, "pending review"},
        {"t2", CodexAutomationRunOutcome::Success, "Title - Summary"},
        {"t3", CodexAutomationRunOutcome::Failure, "アーカイブ済み： too old"},
    };
    ASSERT_EQ(both->runs.size(), std::size(runs));
    for (qsizetype i = 0; i < both->runs.size(); ++i) {
        EXPECT_EQ(both->runs[i].path, QString::fromUtf8(runs[i].path));
        EXPECT_EQ(both->runs[i].outcome, runs[i].outcome);
        EXPECT_EQ(both->runs[i].detail, QString::fromUtf8(runs[i].detail));
    }
    // The expected value is built in the machine's local zone, which is harmless because QDateTime
    // compares instants and not wall-clock times.
    EXPECT_EQ(both->runs[0].date, QDateTime::fromMSecsSinceEpoch(1711700001000));

    // With no file behind it, the automation gets cron and ACTIVE as defaults for its kind and
    // status, and the database stands in as its file path.
    const CodexAutomation* dbOnly = find(result.automations, QStringLiteral("dbonly"));
    EXPECT_EQ(dbOnly->kind, QStringLiteral("cron"));
    EXPECT_EQ(dbOnly->status, QStringLiteral("ACTIVE"));
    EXPECT_EQ(dbOnly->filePath, codex.databasePath());
    EXPECT_EQ(dbOnly->cwds, QStringList{QStringLiteral("/db/cwd")});
    ASSERT_EQ(dbOnly->runs.size(), 1);
    EXPECT_EQ(dbOnly->runs[0].date.toMSecsSinceEpoch(), 1500);
    // A row without a status is still listed; its outcome is Unknown and there is no detail text
    // to show.
    EXPECT_EQ(dbOnly->runs[0].outcome, CodexAutomationRunOutcome::Unknown);
    EXPECT_EQ(dbOnly->runs[0].detail, QString());
}

TEST_F(CodexStoreTest, NamesEqualButForCaseKeepTheirOrder)
{
    // None of these has a schedule, so the name alone decides the order, and three names are equal
    // when case is ignored. Definition 4 repeats the id of definition 1: it replaces the content
    // but keeps the first one's place. If it moved to the end, "one" would come after "three".
    codex.writeDefinition(QStringLiteral("1"), "id = \"one\"\nname = \"alpha\"\n");
    codex.writeDefinition(QStringLiteral("2"), "id = \"two\"\nname = \"Alpha\"\n");
    codex.writeDefinition(QStringLiteral("3"), "id = \"three\"\nname = \"ALPHA\"\n");
    codex.writeDefinition(QStringLiteral("4"), "id = \"one\"\nname = \"alpha\"\nprompt = \"later file wins\"\n");
    codex.writeDefinition(QStringLiteral("5"), "id = \"zero\"\nname = \"Aardvark\"\n");
    const auto result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    EXPECT_EQ(ids(result.automations), (QStringList{QStringLiteral("zero"), QStringLiteral("one"),
                                                    QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(result.automations[1].prompt, QStringLiteral("later file wins"));
}

TEST_F(CodexStoreTest, BrokenDatabaseStillListsFileAutomationsWithTheError)
{
    using Schema = test::CodexHomeFixture::Schema;
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    } cases[] = {
        {"missing runs table", [&] { writeDatabase(Schema::WithoutRunsTable); }, "no such table: automation_runs"},
        {"missing column", [&] { writeDatabase(Schema::WithoutSummaryColumn); }, "no such column: inbox_summary"},
        {"not a database", [&] { test::CodexHomeFixture::writeBytes(codex.databasePath(), QByteArray(4096, 'x')); },
         "file is not a database"},
        {"folder in the way", [&] { QDir().mkpath(codex.databasePath()); }, ""},
    };
    writeDefinitions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, be it a database with its side files or a folder at
        // the database path, so that each case starts without one.
        QDir(codex.home() + QStringLiteral("/sqlite")).removeRecursively();
        c.prepare();
        const auto result = CodexAutomationStore::load(codex.home(), kNow, berlin());
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->contains(codex.databasePath())) << result.error->toStdString();
        EXPECT_TRUE(result.error->contains(QString::fromUtf8(c.reason))) << result.error->toStdString();
        // Every file automation is still there; the merged one falls back to its file and folder runs.
        EXPECT_EQ(result.automations.size(), 6);
        const CodexAutomation* both = find(result.automations, QStringLiteral("both"));
        ASSERT_TRUE(both);
        EXPECT_EQ(both->databasePath, std::nullopt);
        // This is the folder run of March 1, which a load with a working database leaves out in
        // favour of the database's runs.
        EXPECT_EQ(both->runs.size(), 1);
    }
}

TEST_F(CodexStoreTest, LockedDatabaseFailsAfterTheBusyTimeout)
{
    writeDefinitions();
    // Needs the rollback journal: in WAL mode readers carry on beside a writer, so the exclusive
    // transaction below would not keep the load out.
    writeDatabase(test::CodexHomeFixture::Schema::Complete, test::CodexHomeFixture::Journal::Rollback);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(codex.databasePath()).constData(), &holder), SQLITE_OK);
    // The lock is held by this same thread until load() returns, so the load cannot succeed by
    // waiting and has to give up by itself.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    // The lock is released before the first assertion, because a failing ASSERT leaves the test at
    // once and would leave the connection open.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains(QStringLiteral("database is locked"))) << result.error->toStdString();
    EXPECT_EQ(result.automations.size(), 6);
}

TEST_F(CodexStoreTest, UnreadableDefinitionsAreLeftOutAndTheLastErrorWins)
{
    writeDefinitions();
    // The byte e9 is an accented letter in Latin-1, but followed by a quote it is not valid UTF-8,
    // so the file cannot be read as text.
    const QString latin1 = codex.writeDefinition(QStringLiteral("m-latin1"), "name = \"caf\xe9\"\n");
    // A folder stands where the definition file belongs. The name z-folder sorts after the other
    // broken definitions, so its error is the last one and the one reported.
    const QString folder = codex.automationsDir() + QStringLiteral("/z-folder/automation.toml");
    QDir().mkpath(folder);
    codex.writeDefinition(QStringLiteral("crlf"), "id = \"crlf\"\r\nname = \"Windows\"\r\nstatus = \"PAUSED\"\r\n");
    // Ends after two bytes of a three-byte UTF-8 character, as a file cut off while being written
    // would.
    codex.writeDefinition(QStringLiteral("truncated"), "id = \"trunc\"\nname = \"\xe6\x97");

    auto result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains(folder)) << result.error->toStdString();
    EXPECT_EQ(result.automations.size(), 7); // the six good ones and the CRLF file
    const CodexAutomation* crlf = find(result.automations, QStringLiteral("crlf"));
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->name, QStringLiteral("Windows"));
    EXPECT_EQ(crlf->status, QStringLiteral("PAUSED"));

    // With the folder gone, "truncated" is the last broken definition in name order, after
    // m-latin1, so the reported error moves to it.
    QDir(folder).removeRecursively();
    result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains(QStringLiteral("/truncated/automation.toml"))) << result.error->toStdString();

    // A failing database replaces the definition-file error.
    test::CodexHomeFixture::writeBytes(codex.databasePath(), "not sqlite at all, but long enough to be read as one");
    // Both broken definitions are still there, so this also shows that the database error is the
    // one kept when both kinds occur.
    result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->contains(codex.databasePath())) << result.error->toStdString();
    Q_UNUSED(latin1);
}

TEST_F(CodexStoreTest, MissingHomeOrDatabaseIsNoError)
{
    auto result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(result.automations.isEmpty());

    // A plain file in place of the automations folder is treated like a missing folder: nothing to
    // list and nothing to report.
    test::CodexHomeFixture::writeBytes(codex.automationsDir(), "a file where the folder should be");
    result = CodexAutomationStore::load(codex.home(), kNow, berlin());
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_FALSE(QFile::exists(codex.databasePath())); // never created by reading
}

TEST_F(CodexStoreTest, ReloadPublishesInTheBackgroundAndClearsAnOldError)
{
    writeDefinitions();
    // Without the runs table the first load publishes an error together with the six file
    // automations, which gives the second load an error to clear.
    writeDatabase(test::CodexHomeFixture::Schema::WithoutRunsTable);
    CodexAutomationStore store(clock);
    EXPECT_TRUE(store.automations().isEmpty());
    // Both spies are attached before the first reload(), so the counts below cover every signal
    // the two loads cause.
    QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);
    QSignalSpy errorChanged(&store, &CodexAutomationStore::errorChanged);

    store.reload();
    EXPECT_EQ(changed.count(), 0); // nothing is read on the calling thread
    ASSERT_TRUE(test::waitForCount(changed, 1));
    EXPECT_EQ(store.automations().size(), 6);
    ASSERT_TRUE(store.error());
    EXPECT_EQ(errorChanged.count(), 1);

    // A missing database is no error, so the next load ends without one. That is a change from the
    // error before, hence the second errorChanged.
    QDir(codex.home() + QStringLiteral("/sqlite")).removeRecursively();
    store.reload();
    ASSERT_TRUE(test::waitForCount(changed, 2));
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(errorChanged.count(), 2);
}

TEST_F(CodexStoreTest, OnlyTheNewestOfOverlappingReloadsPublishes)
{
    QSemaphore releaseFirst;
    std::atomic<int> calls{0};
    std::atomic<bool> firstDone{false};
    std::atomic<bool> offMainThread{true};
    QThread* const mainThread = QThread::currentThread();
    // Stands in for the disk load. Each call numbers itself and returns that number as the id and
    // in the error, so the published state tells which load it came from. The name and prompt
    // carry the received time and zone back for checking.
    const auto loader = [&](const QString&, const QDateTime& now, const QTimeZone& zone) {
        offMainThread = offMainThread && QThread::currentThread() != mainThread;
        CodexAutomation a;
        a.id = QString::number(++calls);
        a.name = now.toString(Qt::ISODate);
        a.prompt = QString::fromUtf8(zone.id());
        // Only the first load blocks here, which lets the second one finish before it.
        if (a.id == u"1") {
            releaseFirst.acquire();
            firstDone = true;
        }
        return CodexAutomationStore::LoadResult{{a}, QStringLiteral("from load ") + a.id};
    };
    CodexAutomationStore store(clock, loader);
    QSignalSpy changed(&store, &CodexAutomationStore::automationsChanged);

    store.reload();
    // The second reload must wait until the first load has taken its number; otherwise the second
    // could become number 1 and block instead.
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));
    store.reload();
    // Load 1 is still blocked here, so this also shows that a new reload does not wait for an
    // older one to end.
    ASSERT_TRUE(test::waitForCount(changed, 1));
    EXPECT_EQ(ids(store.automations()), QStringList{QStringLiteral("2")});
    EXPECT_EQ(store.error(), QStringLiteral("from load 2"));
    EXPECT_EQ(store.automations()[0].name, kNow.toString(Qt::ISODate));
    EXPECT_EQ(store.automations()[0].prompt, QStringLiteral("Europe/Berlin")); // the clock's zone reaches the load

    releaseFirst.release();
    // The flag is set just before the loader returns, so the late result may still be on its way;
    // the wait that follows gives it time to arrive.
    ASSERT_TRUE(test::waitUntil([&] { return firstDone.load(); }));
    // Expected to run out: 300 ms without a second signal mean that the older result was dropped
    // and not published over the newer one.
    EXPECT_FALSE(test::waitUntil([&] { return changed.count() > 1; }, 300));
    EXPECT_EQ(ids(store.automations()), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(offMainThread);
}

TEST_F(CodexStoreTest, StoreDestroyedDuringALoadDropsTheResult)
{
    // The semaphore and the flag live outside the inner scope because the loader still uses them
    // after the store is gone.
    QSemaphore release;
    std::atomic<bool> done{false};
    {
        CodexAutomationStore store(clock, [&](const QString&, const QDateTime&, const QTimeZone&) {
            release.acquire();
            done = true;
            return CodexAutomationStore::LoadResult{};
        });
        // The store is destroyed right after this, while its load is pending. Its destructor must
        // not wait for the load, since the release comes only after the scope and the test would
        // hang.
        store.reload();
    }
    release.release();
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    // Lets anything the finished load may have queued for this thread be delivered now. There is
    // nothing left to compare; the test passes if this touches no destroyed store.
    QCoreApplication::processEvents();
}

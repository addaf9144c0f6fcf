/*
 * Tests the database service's queries for jobs, their runs and managed services against a real
 * SQLite file. Records go in through the service and are compared after reading them back, while
 * raw SQL through the writer connection inspects stored text or plants values the service would
 * not write. Times come from one fixed day and an adjustable clock, so ordering, cutoffs and
 * update stamps are exact. Further tests cover constraint errors, rows that do not decode, the
 * shortened tail of a run's output, and an observation that follows a cascading delete.
 */
#include "core/launchd/ServiceError.h"
#include "storage/sql/DatabaseError.h"
#include "storage/DatabaseService.h"
#include "storage/RecordTable.h"
#include "storage/RunQueries.h"
#include "storage/sql/DecodingError.h"
#include "storage/sql/Observation.h"

#include "support/SignalWait.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The third argument is milliseconds, not seconds: utc(1, 2, 3) is 01:02:00.003.
QDateTime utc(int hour, int minute = 0, int msec = 0)
{
    return QDateTime(QDate(2026, 7, 15), QTime(hour, minute, 0, msec), Qt::UTC);
}

// Only a Command job gets a command; for other types the caller sets the prompt. Both times lie
// well before the fixture's clock, so a fresh update stamp is easy to tell from the one given
// here.
CronJob makeJob(const QString& id, const QString& name, CronJob::JobType type = CronJob::JobType::Command)
{
    CronJob job;
    job.id = id;
    job.name = name;
    job.schedule = QStringLiteral("*/5 * * * *");
    job.command = type == CronJob::JobType::Command ? QStringLiteral("echo hi") : QString();
    job.jobType = type;
    job.createdAt = utc(1, 2, 3);
    job.updatedAt = utc(1, 2, 3);
    return job;
}

// An exit code of 0 is the default; passing std::nullopt makes a run that is still going, which
// the "last finished" queries must skip. finishedAt stays unset either way.
ExecutionLog makeLog(const QString& id, const QString& jobId, const QDateTime& startedAt,
                     std::optional<qint64> exitCode = 0)
{
    ExecutionLog log;
    log.id = id;
    log.jobId = jobId;
    log.startedAt = startedAt;
    log.exitCode = exitCode;
    log.trigger = ExecutionLog::ExecutionTrigger::Scheduled;
    return log;
}

// The id must be a well-formed UUID if the record is to be saved, because saveService validates
// it. Port and import fields are left unset, so several such services do not clash.
ManagedService makeService(const QString& id, const QString& name)
{
    ManagedService service;
    service.id = id;
    service.name = name;
    service.command = QStringLiteral("python3 -m http.server");
    service.workingDirectory = QStringLiteral("/tmp");
    service.createdAt = utc(2);
    return service;
}

// With the overload below, this lets ids() take records whose id is plain text as well as those
// that use RunId.
QString idText(const QString& id)
{
    return id;
}

QString idText(const RunId& id)
{
    return id.toString();
}

// Keeps the order of the records, so comparing the result also checks the sorting.
QStringList ids(const auto& records)
{
    QStringList result;
    for (const auto& record : records) {
        result.append(idText(record.id));
    }
    return result;
}

// Gives each test a new database in its own temporary folder, with a clock the test can move by
// assigning m_now.
class DatabaseQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads m_now again on each call, so a later assignment changes the stamp of
        // the next save without reopening.
        DatabaseService::Setup setup = DatabaseService::openInFolder(m_dir.path(), [this] { return m_now; });
        ASSERT_TRUE(setup.service) << setup.error.toStdString();
        m_db = std::move(setup.service);
    }

    // Raw SQL on the file, past the service, to plant or inspect exact stored values.
    QString storedText(const QString& sql)
    {
        // Returns the first column of the first row. "<null>" stands for a NULL value and for no
        // row at all, so a query that matches nothing looks the same as one that finds NULL.
        return m_db->writer().read([&](Connection& c) {
            Statement s = c.prepare(sql);
            return s.step() && !s.isNull(0) ? s.textAt(0) : QStringLiteral("<null>");
        });
    }

    // Declared first and so destroyed last: m_db closes its files before the folder is removed,
    // and m_now outlives the clock lambda that reads it.
    QTemporaryDir m_dir;
    // The odd 250 ms shows whether fractions of a second survive storage.
    QDateTime m_now = utc(12, 0, 250);
    std::unique_ptr<DatabaseService> m_db;
};

const QString jobA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString jobB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");

} // namespace

// Saving is an insert or an update, decided by the id, and the stamp comes from the clock and not
// from the record.
TEST_F(DatabaseQueriesTest, SaveJobInsertsThenUpdatesOneRowStampedWithNow)
{
    CronJob job = makeJob(jobA, QStringLiteral("Backup"), CronJob::JobType::ClaudePrompt);
    job.isActive = false;
    // The apostrophe would break an SQL statement that pasted the value in instead of binding it.
    job.prompt = QStringLiteral("it's done");
    job.workingDirectory = QStringLiteral("/tmp/work");
    job.groupName = QStringLiteral("夜間");
    job.tagsText = QStringLiteral("a b");
    job.executionPermission = CronJob::ExecutionPermission::Unrestricted;
    m_db->saveJob(job);

    CronJob expected = job;
    // updatedAt is the one field that may differ from what the caller passed in.
    expected.updatedAt = m_now;
    ASSERT_EQ(m_db->fetchAllJobs(), QList<CronJob>{expected});
    EXPECT_EQ(job.updatedAt, utc(1, 2, 3)) << "the caller's record must not change";
    // Times are stored as UTC text with three decimals. Such text sorts in time order, so the
    // exact format matters to comparisons in SQL.
    EXPECT_EQ(storedText(QStringLiteral("SELECT updatedAt FROM jobs")), QStringLiteral("2026-07-15 12:00:00.250"));
    EXPECT_EQ(storedText(QStringLiteral("SELECT createdAt FROM jobs")), QStringLiteral("2026-07-15 01:02:00.003"));
    // typeof shows that the flag is stored as the integer 0 and not as text such as "false".
    EXPECT_EQ(storedText(QStringLiteral("SELECT isActive || '/' || typeof(isActive) FROM jobs")),
              QStringLiteral("0/integer"));
    EXPECT_EQ(storedText(QStringLiteral("SELECT jobType || '/' || executionPermission FROM jobs")),
              QStringLiteral("claudePrompt/unrestricted"));

    // Saving again updates in place; the job's runs survive (a REPLACE would cascade them away).
    m_db->saveLog(makeLog(QStringLiteral("R1"), jobA, utc(9)));
    m_now = utc(13);
    job.name = QStringLiteral("Backup 2");
    // An emptied field must overwrite the old value with NULL; an update that skipped unset fields
    // would leave the old prompt in place.
    job.prompt.reset();
    m_db->saveJob(job);
    const QList<CronJob> jobs = m_db->fetchAllJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].name, QStringLiteral("Backup 2"));
    EXPECT_EQ(jobs[0].prompt, std::nullopt);
    EXPECT_EQ(jobs[0].updatedAt, utc(13));
    EXPECT_TRUE(m_db->fetchLog(QStringLiteral("R1")).has_value());
}

TEST_F(DatabaseQueriesTest, InsertJobAddsOnlyNewRowsAndUpdateJobNeverBringsOneBack)
{
    CronJob job = makeJob(jobA, QStringLiteral("Backup"), CronJob::JobType::ClaudePrompt);
    job.prompt = QStringLiteral("summarise");
    m_db->insertJob(job);
    // Unlike saveJob, insertJob refuses an id that exists. The comparison after the update below
    // would also show a second row.
    EXPECT_THROW(m_db->insertJob(makeJob(jobA, QStringLiteral("same id"))), DatabaseError);
    m_db->saveLog(makeLog(QStringLiteral("R1"), jobA, utc(9)));

    // Every column is written, at the same positions as the insert binds them; the runs stay.
    m_now = utc(13);
    // Starts from the record as first built, whose updatedAt is old, so finding 13:00 proves that
    // updateJob stamps too.
    CronJob edited = job;
    edited.name = QStringLiteral("Backup 2");
    edited.prompt.reset();
    edited.isActive = false;
    ASSERT_TRUE(m_db->updateJob(edited));
    CronJob expected = edited;
    expected.updatedAt = utc(13);
    EXPECT_EQ(m_db->fetchAllJobs(), QList<CronJob>{expected});
    EXPECT_TRUE(m_db->fetchLog(QStringLiteral("R1")).has_value());

    // A copy of a job deleted meanwhile changes nothing and is not inserted again.
    m_db->deleteJob(job);
    // False reports that no row had this id. This is what sets updateJob apart from saveJob, which
    // would insert the job again.
    EXPECT_FALSE(m_db->updateJob(edited));
    EXPECT_FALSE(m_db->updateJob(makeJob(jobB, QStringLiteral("never stored"))));
    EXPECT_TRUE(m_db->fetchAllJobs().isEmpty());
}

TEST_F(DatabaseQueriesTest, ListsAreOrderedByNameWithTheirCollation)
{
    // Saved in an order that is not sorted, so returning rows in insertion order would fail.
    // "Alpha" and "alpha" differ in case alone, which brings out how each list treats case.
    const QStringList names{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha")};
    for (int i = 0; i < names.size(); ++i) {
        m_db->saveJob(makeJob(QStringLiteral("J%1").arg(i), names[i]));
        // The index stays a single digit, which keeps the id at UUID length and lets it pass
        // validation.
        m_db->saveService(makeService(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i), names[i]));
    }
    QStringList jobNames;
    for (const CronJob& job : m_db->fetchAllJobs()) {
        jobNames.append(job.name);
    }
    // Capital letters come first here: "A" has a lower code than "a", so the order of the two is
    // fixed.
    EXPECT_EQ(jobNames, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta")}));

    const QList<ManagedService> services = m_db->fetchServices();
    ASSERT_EQ(services.size(), 3);
    // Compared in lower case, because this list need not put the two spellings in a particular
    // order, only ahead of "beta".
    EXPECT_EQ(services[0].name.toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(services[1].name.toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(services[2].name, QStringLiteral("beta"));
}

TEST_F(DatabaseQueriesTest, RunsRoundTripInFullAndAsSummaries)
{
    m_db->saveJob(makeJob(jobA, QStringLiteral("a")));
    // A run as it looks when it has just started, with no result, output or cost yet.
    ExecutionLog fresh = ExecutionLog::create(QStringLiteral("FRESH"), jobA, ExecutionLog::ExecutionTrigger::Manual,
                                              utc(8, 0, 1));
    m_db->saveLog(fresh);
    // COALESCE returns its first value that is not NULL, so one "<null>" proves that all eight
    // columns are NULL and not zero or empty text.
    EXPECT_EQ(storedText(QStringLiteral("SELECT COALESCE(finishedAt, exitCode, stdout, stderr, executionRuntime, "
                                        "aiTotalCostUSD, aiTotalTokens, claudeSessionId) FROM execution_logs")),
              QStringLiteral("<null>"));
    EXPECT_EQ(m_db->fetchLog(QStringLiteral("FRESH")), fresh);

    // Each count gets a different number, so two columns swapped between writing and reading would
    // show. The costs 0.125 and 0.5 are exact in binary, which makes comparing them for equality
    // sound.
    ExecutionLog full = makeLog(QStringLiteral("FULL"), jobA, utc(9, 0, 999), 3);
    full.finishedAt = utc(9, 1, 7);
    full.stdout = QStringLiteral("out\n日本");
    full.stderr = QStringLiteral("err");
    full.executionRuntime = AIRuntimeKind::Claude;
    full.aiTotalCostUSD = 0.125;
    full.aiInputTokens = 1;
    full.aiOutputTokens = 2;
    full.aiCacheCreationInputTokens = 3;
    full.aiCacheReadInputTokens = 4;
    full.aiReasoningOutputTokens = 5;
    full.aiTotalTokens = 6;
    full.aiSessionId = QStringLiteral("s");
    full.claudeTotalCostUSD = 0.5;
    full.claudeInputTokens = 7;
    full.claudeOutputTokens = 8;
    full.claudeCacheCreationInputTokens = 9;
    full.claudeCacheReadInputTokens = 10;
    full.claudeSessionId = QStringLiteral("c");
    m_db->saveLog(full);
    EXPECT_EQ(m_db->fetchLog(QStringLiteral("FULL")), full);
    EXPECT_EQ(m_db->fetchLog(QStringLiteral("nothing")), std::nullopt);

    // A summary is the same record without its two outputs, which can be large.
    ExecutionLog summary = full;
    summary.stdout.reset();
    summary.stderr.reset();
    const QList<ExecutionLog> summaries = m_db->fetchLogSummaries(jobA, 10);
    // Newest first: FULL started at 09:00 and FRESH at 08:00.
    ASSERT_EQ(ids(summaries), (QStringList{QStringLiteral("FULL"), QStringLiteral("FRESH")}));
    EXPECT_EQ(summaries[0], summary);
    EXPECT_NE(summaries[0], full);
    EXPECT_EQ(m_db->fetchLogSummaries(jobA, 1).size(), 1);
    // A limit of 0 gives nothing and a negative one means no limit, as with LIMIT in SQLite.
    EXPECT_TRUE(m_db->fetchLogSummaries(jobA, 0).isEmpty());
    EXPECT_EQ(m_db->fetchLogSummaries(jobA, -1).size(), 2);
    // The window's history: each run's summary fields, the job id text shared by the job's runs.
    const QList<RunSummary> history = m_db->fetchLogsByJob(utc(0)).value(jobA);
    ASSERT_EQ(history.size(), 2);
    // Oldest first, the reverse of fetchLogSummaries.
    EXPECT_EQ(history[0], RunSummary(fresh));
    EXPECT_EQ(history[1], RunSummary(full));
    // Equal text is not enough here: both runs must point at the same string data, so a long
    // history does not hold a copy of the id per run.
    EXPECT_TRUE(history[0].jobId.isSharedWith(history[1].jobId));
    EXPECT_TRUE(m_db->fetchLogSummaries(jobB, -1).isEmpty());

    // Caught by hand because the code and the message are checked as well; jobB was never saved in
    // this test.
    try {
        m_db->saveLog(makeLog(QStringLiteral("ORPHAN"), jobB, utc(9)));
        ADD_FAILURE() << "saved a run of an unknown job";
    } catch (const DatabaseError& error) {
        // The general constraint code, not SQLite's extended one for foreign keys; the message
        // tells which kind it was.
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.message(), QStringLiteral("FOREIGN KEY constraint failed"));
    }
}

// The tail takes the last maxBytes bytes and then moves its start forward to a clean place: after
// the first line break in the window if there is one, otherwise to the next whole character. In
// "first line\nsecond\n", 18 bytes long, the last 8 are "\nsecond\n", which leaves "second\n". For
// "ああああ", 12 bytes, the last 7 begin on the final byte of the second character; skipping that byte
// leaves two whole characters.
TEST_F(DatabaseQueriesTest, AnOutputsTailStartsAtALineOrAWholeCharacterOfTheStoredBytes)
{
    m_db->saveJob(makeJob(jobA, QStringLiteral("a")));
    m_db->saveLog(makeLog(QStringLiteral("R"), jobA, utc(9)));
    struct Case
    {
        const char* name;
        QByteArray stored; // the stdout column's bytes; stderr stays NULL
        // Counted in bytes of the stored UTF-8, not in characters, so a character such as あ uses
        // up three.
        qint64 maxBytes;
        QString tail;
        bool shortened;
    };
    const Case cases[] = {
        {"short enough comes whole", "one\ntwo\n", 8, u"one\ntwo\n"_s, false},
        {"empty", "", 8, QString(), false},
        {"from the first line inside", "first line\nsecond\n", 8, u"second\n"_s, true},
        // The window starts on the last byte of う: the line after it is whole.
        {"multi-byte character cut", "あいう\nえお", 8, u"えお"_s, true},
        // No line break inside: the continuation bytes of the cut あ are skipped.
        {"one long line", "ああああ", 7, u"ああ"_s, true},
        {"between CR and LF", "a\r\nbb\r\ncc", 7, u"bb\r\ncc"_s, true},
        {"colour sequences stay", "\x1b[31mred\x1b[0m\n\x1b[32mgreen\x1b[0m", 16, u"\x1b[32mgreen\x1b[0m"_s, true},
        // Bytes that are not UTF-8 decode as the whole read decodes them.
        {"not UTF-8", "ok\n\xff\xfe bad \xe3\x81\n", 64, QString::fromUtf8("ok\n\xff\xfe bad \xe3\x81\n"), false},
        {"not UTF-8, cut", "x\n\xff\xfe bad \xe3\x81\nz", 12, QString::fromUtf8("\xff\xfe bad \xe3\x81\nz"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes go in as a hex literal cast to text. Passing them through a QString would
        // replace those that are not UTF-8 before they reached the file.
        m_db->writer().write([&](Connection& connection) {
            connection.execute(u"UPDATE execution_logs SET stdout = CAST(X'%1' AS TEXT), stderr = NULL"_s.arg(
                QString::fromLatin1(c.stored.toHex())));
        });
        const std::optional<RunOutputTail> tail = m_db->fetchLogTail(u"R"_s, c.maxBytes);
        ASSERT_TRUE(tail.has_value());
        // Output that is empty but present has a tail, also empty, while the NULL stderr below has
        // none.
        ASSERT_TRUE(tail->stdout.has_value());
        EXPECT_EQ(*tail->stdout, c.tail);
        EXPECT_FALSE(tail->stderr.has_value());
        EXPECT_EQ(tail->shortened, c.shortened);
        // Whatever the tail is, it is the end of what the whole read gives.
        EXPECT_TRUE(m_db->fetchLog(u"R"_s)->stdout->endsWith(*tail->stdout));
    }

    // A long stderr alone shortens the pair; a gone run has no tail.
    m_db->writer().write([&](Connection& connection) {
        // The stderr text is 17 bytes; its last 12 are a line break and "error: boom", so the tail
        // is those 11 characters.
        connection.execute(u"UPDATE execution_logs SET stdout = 'ok', stderr = 'trace\nerror: boom'"_s);
    });
    const std::optional<RunOutputTail> both = m_db->fetchLogTail(u"R"_s, 12);
    ASSERT_TRUE(both.has_value());
    // The limit applies to each output by itself: the two tails come to 2 + 11 = 13 bytes although
    // the limit is 12.
    EXPECT_EQ(both->stdout, u"ok"_s);
    EXPECT_EQ(both->stderr, u"error: boom"_s);
    EXPECT_TRUE(both->shortened);
    EXPECT_EQ(m_db->fetchLogTail(u"gone"_s, 12), std::nullopt);
}

TEST_F(DatabaseQueriesTest, TimeWindowQueriesUseTheirCutoffs)
{
    m_db->saveJob(makeJob(jobA, QStringLiteral("a")));
    m_db->saveJob(makeJob(jobB, QStringLiteral("b")));
    m_db->saveJob(makeJob(QStringLiteral("IDLE"), QStringLiteral("idle")));
    // With no runs stored yet, deleting reports zero and does not fail.
    EXPECT_EQ(m_db->deleteLogsBefore(utc(23)), 0);
    m_db->saveLog(makeLog(QStringLiteral("A9"), jobA, utc(9), 0));
    m_db->saveLog(makeLog(QStringLiteral("A10"), jobA, utc(10), 1));
    // Exit code 1: a failed run is still a finished one, so this is the run expected as A's last
    // finished.
    m_db->saveLog(makeLog(QStringLiteral("A11"), jobA, utc(11), std::nullopt));
    // Still running and newer than A10, so a query that forgot the exit code test would pick this
    // one.
    m_db->saveLog(makeLog(QStringLiteral("B7"), jobB, utc(7), 0));
    m_db->saveLog(makeLog(QStringLiteral("B8"), jobB, utc(8, 0), 0));

    const auto lastFinished = m_db->fetchLastFinishedLogsByJob(utc(8));
    EXPECT_EQ(lastFinished.value(jobA).id, QStringLiteral("A10"));
    EXPECT_EQ(lastFinished.value(jobB).id, QStringLiteral("B8")); // exactly at since counts
    // The job without runs has no entry, where an entry with an empty record might also have been
    // imagined.
    EXPECT_EQ(lastFinished.size(), 2);
    EXPECT_FALSE(lastFinished.value(jobA).stdout.has_value());
    // From 10:30 on, A has just the running A11, so the job is missing from the result.
    EXPECT_FALSE(m_db->fetchLastFinishedLogsByJob(utc(10, 30)).contains(jobA));

    const auto byJob = m_db->fetchLogsByJob(utc(8));
    EXPECT_EQ(byJob.size(), 2);
    // Includes the running A11 and lists the runs oldest first.
    EXPECT_EQ(ids(byJob.value(jobA)),
              (QStringList{QStringLiteral("A9"), QStringLiteral("A10"), QStringLiteral("A11")}));
    EXPECT_EQ(ids(byJob.value(jobB)), QStringList{QStringLiteral("B8")});

    // A run started exactly at the cutoff is neither counted nor deleted.
    EXPECT_EQ(m_db->countLogsBefore(utc(8)), 1);
    // One millisecond past B8's start is enough to count it together with B7.
    EXPECT_EQ(m_db->countLogsBefore(utc(8, 0, 1)), 2);
    EXPECT_EQ(m_db->deleteLogsBefore(utc(8)), 1);
    EXPECT_EQ(m_db->fetchLog(QStringLiteral("B7")), std::nullopt);
    EXPECT_TRUE(m_db->fetchLog(QStringLiteral("B8")).has_value());
    // Cutoffs given in another zone compare as the same instant.
    EXPECT_EQ(m_db->countLogsBefore(utc(10).toTimeZone(QTimeZone("Asia/Tokyo"))), 2);
}

// The per-job index walk must give exactly what numbering every run of the window gave.
TEST_F(DatabaseQueriesTest, LastFinishedPerJobMatchesNumberingEveryRunOfTheWindow)
{
    // These jobs add the awkward shapes: two running runs on top of finished ones, nothing but a
    // running run, and nothing inside the window.
    const QString busy = QStringLiteral("CCCCCCCC-0000-0000-0000-000000000003");
    const QString onlyRunning = QStringLiteral("DDDDDDDD-0000-0000-0000-000000000004");
    const QString onlyOld = QStringLiteral("EEEEEEEE-0000-0000-0000-000000000005");
    for (const QString& id : {jobA, jobB, busy, onlyRunning, onlyOld, QStringLiteral("IDLE")}) {
        m_db->saveJob(makeJob(id, id.left(4)));
    }
    struct Run
    {
        const char* id;
        QString jobId;
        QDateTime startedAt;
        std::optional<qint64> exitCode;
    };
    // A-running is saved before A-ok although it started later, and A-old comes first, so the
    // order of insertion gives no hint. With a window from 08:00, B-edge lies exactly on the
    // border and B-before falls outside it.
    const QList<Run> runs = {
        {"A-old", jobA, utc(6), 0},          {"A-fail", jobA, utc(9), 2},
        {"A-running", jobA, utc(11), {}},    {"A-ok", jobA, utc(10), 0},
        {"B-edge", jobB, utc(8), 0},         {"B-before", jobB, utc(7, 59, 999), 0},
        {"C-1", busy, utc(8, 30), 0},        {"C-2", busy, utc(9, 30), 1},
        {"C-3", busy, utc(10, 30), {}},      {"C-4", busy, utc(11, 30), {}},
        {"D-running", onlyRunning, utc(9), {}}, {"E-old", onlyOld, utc(3), 0},
    };
    for (const Run& run : runs) {
        m_db->saveLog(makeLog(QString::fromUtf8(run.id), run.jobId, run.startedAt, run.exitCode));
    }

    // The reference answer: number each job's finished runs in the window from the newest down and
    // keep number 1. The exit code test sits in the inner query, before the numbering; placed
    // outside, a running run could take number 1 and hide the finished one behind it.
    const auto byNumbering = [this](const QDateTime& since) {
        const QList<ExecutionLog> logs = m_db->writer().read([&](Connection& c) {
            // Selects the same columns as the summaries, so the shared table mapping can decode
            // the rows and whole records can be compared.
            Statement s = c.prepare(u"SELECT " + RunQueries::summaryColumns()
                                    + QStringLiteral(" FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY jobId ORDER BY "
                                                     "startedAt DESC) AS n FROM execution_logs WHERE startedAt >= ? "
                                                     "AND exitCode IS NOT NULL) WHERE n = 1"));
            // SQL parameters are numbered from 1. Binding the time as a QDateTime leaves its
            // conversion to the stored format to the statement.
            s.bind(1, since);
            return RunQueries::table().fetchAll(s);
        });
        QHash<QString, ExecutionLog> byJob;
        for (const ExecutionLog& log : logs) {
            byJob.insert(log.jobId, log);
        }
        return byJob;
    };

    const auto last = m_db->fetchLastFinishedLogsByJob(utc(8));
    EXPECT_EQ(last.value(jobA).id, QStringLiteral("A-ok"));
    EXPECT_EQ(last.value(jobB).id, QStringLiteral("B-edge"));
    // C-3 and C-4 are newer but still running, so the search has to step past both.
    EXPECT_EQ(last.value(busy).id, QStringLiteral("C-2"));
    EXPECT_EQ(QSet<QString>(last.keyBegin(), last.keyEnd()), (QSet<QString>{jobA, jobB, busy}));
    // The whole day, the border of B-edge, the exact start of C-2, a moment after the last
    // finished run, and a moment after all runs. The last two must give empty results from both
    // methods.
    for (const QDateTime& since : {utc(0), utc(8), utc(9, 30), utc(10, 1), utc(12)}) {
        EXPECT_EQ(m_db->fetchLastFinishedLogsByJob(since), byNumbering(since)) << since.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DatabaseQueriesTest, DeletingAJobTakesItsRunsAndMissingRowsAreNoError)
{
    const CronJob a = makeJob(jobA, QStringLiteral("a"));
    m_db->saveJob(a);
    m_db->saveJob(makeJob(jobB, QStringLiteral("b")));
    m_db->saveLog(makeLog(QStringLiteral("A1"), jobA, utc(9)));
    m_db->saveLog(makeLog(QStringLiteral("B1"), jobB, utc(9)));

    // Differs from the stored job in its name, which must not keep the row from being found.
    CronJob sameId = makeJob(jobA, QStringLiteral("a different name"));
    m_db->deleteJob(sameId); // only the id counts
    EXPECT_EQ(m_db->fetchLog(QStringLiteral("A1")), std::nullopt);
    EXPECT_TRUE(m_db->fetchLog(QStringLiteral("B1")).has_value());
    EXPECT_EQ(ids(m_db->fetchAllJobs()), QStringList{jobB});
    // The row is already gone, so deleting it again has to pass without an error.
    EXPECT_NO_THROW(m_db->deleteJob(a));
    EXPECT_NO_THROW(m_db->deleteService(makeService(QStringLiteral("00000000-0000-0000-0000-000000000009"), {})));
}

TEST_F(DatabaseQueriesTest, SaveServiceValidatesFirstAndKeepsColumnsUnique)
{
    // Sets the optional fields as well, so the comparison after reading covers them.
    ManagedService service = makeService(QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001"), QStringLiteral("web"));
    service.port = 8080;
    service.autoStart = true;
    service.keepAlive = false;
    service.importedPlistPath = QStringLiteral("/home/u/Library/LaunchAgents/com.example.web.plist");
    service.importedLabel = QStringLiteral("com.example.web");
    m_db->saveService(service);
    EXPECT_EQ(m_db->fetchServices(), QList<ManagedService>{service});
    // The two flags differ, so the joined text "10" would turn into "01" if their columns were
    // swapped.
    EXPECT_EQ(storedText(QStringLiteral("SELECT autoStart || keepAlive FROM services")), QStringLiteral("10"));

    ManagedService invalid = makeService(QStringLiteral("not-a-uuid"), QStringLiteral("other"));
    // ServiceError and not DatabaseError shows that the record is refused by validation before
    // SQLite sees it.
    EXPECT_THROW(m_db->saveService(invalid), ServiceError);
    invalid.id = QStringLiteral("0a1b2c3d-0000-4000-8000-000000000002");
    // Above 65535, the highest port number there is. The id is made valid first, so the port alone
    // is at fault.
    invalid.port = 70000;
    EXPECT_THROW(m_db->saveService(invalid), ServiceError);
    EXPECT_EQ(m_db->fetchServices().size(), 1);

    // One way for a second service to collide with the stored one. Each changes a single unique
    // column to a taken value, so the error can be tied to that column.
    struct Clash
    {
        const char* what;
        std::function<void(ManagedService&)> apply;
    };
    const Clash clashes[] = {
        {"name", [](ManagedService& s) { s.name = QStringLiteral("web"); }},
        {"port", [](ManagedService& s) { s.port = 8080; }},
        {"importedPlistPath",
         [&](ManagedService& s) {
             s.importedPlistPath = service.importedPlistPath;
             // A different label, so that the path is what clashes; the next case does the
             // reverse.
             s.importedLabel = QStringLiteral("com.example.other");
         }},
        {"importedLabel",
         [&](ManagedService& s) {
             s.importedPlistPath = QStringLiteral("/other.plist");
             s.importedLabel = service.importedLabel;
         }},
    };
    for (const Clash& clash : clashes) {
        SCOPED_TRACE(clash.what);
        // Reusing this id is fine because none of these saves succeeds.
        ManagedService other = makeService(QStringLiteral("0a1b2c3d-0000-4000-8000-000000000003"), QStringLiteral("api"));
        clash.apply(other);
        try {
            m_db->saveService(other);
            ADD_FAILURE() << "duplicate saved";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
            // SQLite names the offending column in its message, which is why the case names are
            // the column names.
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(clash.what))) << error.message().toStdString();
        }
    }

    // Same id as before, so this updates the row, and clearing the port must store NULL over 8080.
    service.name = QStringLiteral("web 2");
    service.port.reset();
    m_db->saveService(service);
    EXPECT_EQ(m_db->fetchServices(), QList<ManagedService>{service});
    m_db->deleteService(service);
    EXPECT_TRUE(m_db->fetchServices().isEmpty());
}

// A value that cannot be decoded has to raise an error for the read as a whole; dropping the row
// or guessing a default would hide damaged data.
TEST(DatabaseQueries, RowsThatDoNotDecodeFailTheWholeRead)
{
    struct Case
    {
        // SQL run on a healthy database to spoil a stored value. Names such as 'Manual' differ
        // from the stored form in case alone, so matching has to be case-sensitive.
        const char* corruption;
        std::function<void(DatabaseService&)> read;
    };
    // Each reader takes a different path through decoding: jobs, one run in full, the history of
    // runs, and services.
    const auto readJobs = [](DatabaseService& db) { db.fetchAllJobs(); };
    const auto readLog = [](DatabaseService& db) { db.fetchLog(QStringLiteral("A1")); };
    const auto readSummaries = [](DatabaseService& db) { db.fetchLogsByJob(utc(0)); };
    const auto readServices = [](DatabaseService& db) { db.fetchServices(); };
    const Case cases[] = {
        // One bad row among good ones is enough.
        {"UPDATE jobs SET jobType = 'Command' WHERE id = 'BBBBBBBB-0000-0000-0000-000000000002'", readJobs},
        {"UPDATE jobs SET executionPermission = 'Unrestricted'", readJobs},
        {"UPDATE jobs SET createdAt = 'yesterday'", readJobs},
        {"UPDATE jobs SET isActive = 'yes'", readJobs},
        {"UPDATE execution_logs SET trigger = 'Manual'", readLog},
        {"UPDATE execution_logs SET trigger = 'Manual'", readSummaries},
        {"UPDATE execution_logs SET executionRuntime = 'Claude'", readLog},
        {"UPDATE execution_logs SET exitCode = 'zero'", readSummaries},
        {"UPDATE services SET port = 'eighty'", readServices},
        {"UPDATE services SET createdAt = 12", readServices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corruption);
        // A new database per case, because the damage stays in the file.
        QTemporaryDir dir;
        DatabaseService::Setup setup = DatabaseService::openInFolder(dir.path());
        ASSERT_TRUE(setup.service);
        DatabaseService& db = *setup.service;
        db.saveJob(makeJob(jobA, QStringLiteral("a")));
        db.saveJob(makeJob(jobB, QStringLiteral("b")));
        db.saveLog(makeLog(QStringLiteral("A1"), jobA, utc(9)));
        db.saveService(makeService(QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001"), QStringLiteral("web")));
        // Goes past the service, which would not write such values itself. SQLite accepts text
        // such as 'eighty' even in a column meant for numbers.
        db.writer().write([&](Connection& conn) { conn.execute(QString::fromUtf8(c.corruption)); });
        EXPECT_THROW(c.read(db), DecodingError);
    }
}

// The delete names only a job; its runs disappear through the foreign key, and the observation of
// runs must notice that too.
TEST_F(DatabaseQueriesTest, ObservationOfRunsIsRedeliveredByTheDeleteJobCascade)
{
    m_db->saveJob(makeJob(jobA, QStringLiteral("a")));
    m_db->saveLog(makeLog(QStringLiteral("A1"), jobA, utc(9)));
    std::vector<qsizetype> counts;
    // The handle is kept in a local for the whole test, as the observation has to be there for the
    // delete below.
    ObservationHandle handle = observe<QList<ExecutionLog>>(
        m_db->writer(), [](Connection& c) { return DatabaseService::fetchLogsSince(c, utc(0)); }, nullptr,
        [&](QList<ExecutionLog> logs) { counts.push_back(logs.size()); });
    // Nothing is delivered inside observe() itself; the first list arrives once the event loop
    // runs.
    EXPECT_TRUE(counts.empty());
    ASSERT_TRUE(test::waitUntil([&] { return counts.size() == 1; }));
    // Waiting for the first delivery before deleting keeps the two apart, so they cannot merge
    // into a single list.
    m_db->deleteJob(makeJob(jobA, QStringLiteral("a")));
    ASSERT_TRUE(test::waitUntil([&] { return counts.size() == 2; }));
    // One run at first, then none after the cascade, with no further delivery up to this point.
    EXPECT_EQ(counts, (std::vector<qsizetype>{1, 0}));
}

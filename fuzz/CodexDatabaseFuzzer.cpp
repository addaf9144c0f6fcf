// Builds the Codex tool's database (in memory) from arbitrary values of any storage class, in typed or
// untyped columns, and reads it the way every load does: any database ends in automations or a
// DatabaseError, every automation comes from a row with a text id, and what the views compute from them
// never crashes.
#include "FuzzedSqlValue.h"
#include "services/codex/CodexDatabase.h"
#include "storage/sql/Connection.h"
#include "storage/sql/DatabaseError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

using namespace velmora;

namespace {

// Opened once in LLVMFuzzerInitialize and shared by every input, so each run has to clear the rows
// and end the transactions left by the one before.
Connection* connection = nullptr;

// Drops Qt's log messages, which odd values could otherwise print on every run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Texts the reader gives a meaning to, so the fuzzer reaches them without guessing them byte by byte.
const char* const knownTexts[] = {
    "auto-1", "ACTIVE", "PAUSED", "active", "COMPLETED", "FAILED", "PENDING_REVIEW", "cancelled",
    "FREQ=DAILY;BYHOUR=9;BYMINUTE=30", "FREQ=WEEKLY;BYDAY=MO,WE;BYHOUR=8", "FREQ=HOURLY;INTERVAL=3",
    "[\"/tmp\",\"/home/user/project\"]", "[]", "", " ", "\xff\xfe",
};

/** Inserts up to a few rows of `columns` values each, counting the rows stored with each text id. */
void insertRows(FuzzedDataProvider& input, const char* sql, int columns, std::map<QString, int>* textIds)
{
    // Preparing fails when the number of placeholders differs from the table's column count, so a
    // mismatch between `sql` and the current schema aborts here instead of passing as rejected
    // rows.
    sqlite3* db = connection->handle();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::abort();
    }
    const int rows = input.ConsumeIntegralInRange<int>(0, 4);
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            fuzz::bindFuzzedValue(input, statement, column, knownTexts);
        }
        // A step may fail without harm: a second "auto-1" breaks the typed table's primary key.
        // Nothing is stored then, and last_insert_rowid() would still name an earlier row, so the
        // count must be skipped.
        const bool inserted = sqlite3_step(statement) == SQLITE_DONE;
        if (inserted && textIds != nullptr) {
            sqlite3_stmt* last = nullptr;
            // The id is read back because column affinity can change its storage class: the
            // integer 5 becomes the text '5' in the typed table and counts, but stays an integer
            // in the untyped one and does not.
            sqlite3_prepare_v2(db, "SELECT id FROM automations WHERE rowid = last_insert_rowid()", -1, &last, nullptr);
            if (sqlite3_step(last) == SQLITE_ROW && sqlite3_column_type(last, 0) == SQLITE_TEXT) {
                // A count rather than a set: the untyped table accepts the same id twice, and
                // different malformed byte sequences can decode to the same QString.
                ++(*textIds)[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(last, 0)),
                                               sqlite3_column_bytes(last, 0))];
            }
            sqlite3_finalize(last);
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the next row.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    sqlite3_finalize(statement);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    connection = new Connection(Connection::open(QStringLiteral(":memory:"), Connection::Mode::ReadWriteCreate, 0));
    return 0;
}

// Input bytes are consumed in a fixed order: schema, automation rows, run rows, definition file,
// zone. Once they run out the provider returns the lowest value, so an empty input is valid too
// and gives untyped, empty tables without the summary column.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The other program's schema is not ours: typed as it ships, untyped, or missing a column now and then.
    const bool typed = input.ConsumeBool();
    const bool withSummary = input.ConsumeIntegralInRange<int>(0, 15) != 0;
    static int schema = -1;
    // The two flags pack into 0 to 3, for example typed with a summary is 3. Starting at -1 makes
    // the first input create the tables; later ones rebuild them only when the layout changes.
    if (schema != int(typed) * 2 + int(withSummary)) {
        schema = int(typed) * 2 + int(withSummary);
        connection->execute(QStringLiteral("DROP TABLE IF EXISTS automations; DROP TABLE IF EXISTS automation_runs"));
        connection->execute(
            typed ? QStringLiteral("CREATE TABLE automations (id TEXT PRIMARY KEY, name TEXT, prompt TEXT, status TEXT, "
                                   "rrule TEXT, model TEXT, reasoning_effort TEXT, cwds TEXT, created_at INTEGER, "
                                   "updated_at INTEGER)")
                  : QStringLiteral("CREATE TABLE automations (id, name, prompt, status, rrule, model, reasoning_effort, "
                                   "cwds, created_at, updated_at)"));
        // Without the summary column the runs table is untyped even if `typed` is set; that flag
        // then affects only the automations table.
        connection->execute(
            !withSummary ? QStringLiteral("CREATE TABLE automation_runs (thread_id, automation_id, status, thread_title, "
                                          "source_cwd, inbox_title, created_at, updated_at, archived_reason)")
            : typed      ? QStringLiteral("CREATE TABLE automation_runs (thread_id TEXT, automation_id TEXT, "
                                          "status TEXT, thread_title TEXT, source_cwd TEXT, inbox_title TEXT, "
                                          "inbox_summary TEXT, created_at INTEGER, updated_at INTEGER, "
                                          "archived_reason TEXT)")
                         : QStringLiteral("CREATE TABLE automation_runs (thread_id, automation_id, status, "
                                          "thread_title, source_cwd, inbox_title, inbox_summary, created_at, "
                                          "updated_at, archived_reason)"));
    }
    connection->execute(QStringLiteral("DELETE FROM automations; DELETE FROM automation_runs"));
    std::map<QString, int> textIds;
    insertRows(input, "INSERT INTO automations VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", 10, &textIds);
    insertRows(input,
               withSummary ? "INSERT INTO automation_runs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                           : "INSERT INTO automation_runs VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               withSummary ? 10 : 9, nullptr);

    // A definition file may stand behind one of the ids.
    QHash<QString, CodexAutomation> files;
    // The file shares its id with a known text, so it can meet a stored row. If no row has that
    // id, it must not produce an automation by itself, or the balance below drops to -1.
    if (input.ConsumeBool()) {
        CodexAutomation file;
        file.id = QStringLiteral("auto-1");
        file.kind = QStringLiteral("cron");
        file.name = QStringLiteral("From the file");
        file.rrule = QStringLiteral("FREQ=DAILY;BYHOUR=7");
        file.cwds = {QStringLiteral("/srv/file")};
        file.createdAtMS = 1'700'000'000'000;
        file.filePath = QStringLiteral("/nonexistent/automation.toml");
        files.insert(file.id, file);
    }
    static const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone("Europe/Berlin"), QTimeZone("Pacific/Apia")};
    const QTimeZone& zone = zones[input.ConsumeIntegralInRange<size_t>(0, std::size(zones) - 1)];

    // Only a label that each automation must carry back; the rows come from the in-memory
    // connection.
    const QString path = QStringLiteral("/home/user/.codex/sqlite/codex-dev.db");
    QList<CodexAutomation> automations;
    try {
        automations = CodexDatabase::readAutomations(*connection, files, zone, path);
    } catch (const DatabaseError& error) {
        // Only the missing column excuses an error, and it needs a message. With the full schema,
        // whatever the values are, the read must succeed.
        if (withSummary || error.message().isEmpty()) {
            std::abort();
        }
        // Ends the transaction the failed read left open, which would otherwise carry over to the
        // next input on the shared connection.
        connection->execute(QStringLiteral("ROLLBACK"));
        return 0;
    }
    // A missing column must be reported even when both tables are empty, not read as a list
    // without summaries.
    if (!withSummary) {
        std::abort();
    }
    // Each returned automation cancels one stored row. Two rows with "auto-1" returned once leave
    // 1, and an id no text row had goes to -1; both abort below.
    for (const CodexAutomation& automation : automations) {
        --textIds[automation.id];
    }
    for (const auto& [id, unmatched] : textIds) {
        if (unmatched != 0) {
            std::abort();
        }
    }
    // A fixed instant instead of the clock, so that a failing input fails again when replayed.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, zone);
    for (const CodexAutomation& automation : automations) {
        if (automation.databasePath != path) {
            std::abort();
        }
        for (const CodexAutomationRun& run : automation.runs) {
            (void)run.id();
        }
        (void)automation.isActive();
        (void)automation.lastRunDate();
        (void)automation.runCount(7, now, zone);
        (void)automation.primaryCWDName();
        (void)automation.scheduleDescription();
        // No next run is a valid answer, but one equal to `now` is not: it has to lie strictly
        // later.
        if (const std::optional<QDateTime> next = automation.nextRun(now, zone); next && *next <= now) {
            std::abort();
        }
    }
    return 0;
}

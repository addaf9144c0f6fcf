/*
 * Reads automations and their runs from the Codex tool's SQLite database and writes a changed
 * status back. loadAutomations() opens the file read-only, groups the runs by automation id, then
 * builds one automation per row and hands it its runs. Values a row lacks come from the automation
 * parsed from a definition file with the same id, and after that from defaults. Nothing is caught
 * here: a DatabaseError reaches the caller, which can turn it into text for the user with one of
 * the describe functions.
 */
#include "services/codex/CodexDatabase.h"

#include "core/codex/CodexDefinitionFile.h"
#include "storage/sql/Connection.h"
#include "storage/sql/DatabaseError.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace velmora {

// The order matters: readRuns() appends in it, so each automation's runs end with the newest,
// which CodexAutomationActions::openInCodex() looks for from the back.
const QString CodexDatabase::kRunsQuery =
    QStringLiteral("SELECT thread_id, automation_id, status, thread_title, source_cwd,\n"
                   "       inbox_title, inbox_summary, created_at, updated_at, archived_reason\n"
                   "FROM automation_runs\n"
                   "ORDER BY created_at ASC");

const QString CodexDatabase::kAutomationsQuery =
    QStringLiteral("SELECT id, name, prompt, status, rrule, model, reasoning_effort,\n"
                   "       cwds, created_at, updated_at\n"
                   "FROM automations");

const QString CodexDatabase::kUpdateStatement =
    QStringLiteral("UPDATE automations SET status = ?, updated_at = ? WHERE id = ?");

namespace {

// How long to wait for a lock held by the Codex tool: 2 seconds for a load and 5 for a status
// change.
constexpr int kReadBusyTimeoutMs = 2000;
constexpr int kWriteBusyTimeoutMs = 5000;

/**
 * Reads result columns by name with a strict storage class: the Codex tool is outside our control, and
 * a value of the wrong class (an integer in a text column, text in a time column) counts as NULL
 * instead of being coerced into something misleading.
 */
class Columns
{
public:
    // Keeps a reference, so the statement must outlive this object. Column positions are resolved
    // once here; a name that is read later but not listed here gives nothing instead of failing.
    Columns(const Statement& statement, std::initializer_list<const char*> names)
        : m_statement(statement)
    {
        for (const char* name : names) {
            m_index.insert(QString::fromLatin1(name), statement.columnIndex(QString::fromLatin1(name)));
        }
    }

    std::optional<QString> text(const char* name) const
    {
        const int column = m_index.value(QString::fromLatin1(name), -1);
        if (column < 0 || m_statement.columnType(column) != SQLITE_TEXT) {
            return std::nullopt;
        }
        return m_statement.textAt(column);
    }

    std::optional<qint64> integer(const char* name) const
    {
        const int column = m_index.value(QString::fromLatin1(name), -1);
        if (column < 0 || m_statement.columnType(column) != SQLITE_INTEGER) {
            return std::nullopt;
        }
        return m_statement.int64At(column);
    }

private:
    const Statement& m_statement;
    QHash<QString, int> m_index;
};

// The database value wins over the file's. An empty text is still a value, so it is kept and does
// not fall back.
template <typename T>
std::optional<T> firstOf(const std::optional<T>& value, const CodexAutomation* fallback,
                         std::optional<T> CodexAutomation::*field)
{
    if (value) {
        return value;
    }
    return fallback ? fallback->*field : std::nullopt;
}

// As firstOf(), but with a last resort, used only when there is no file: with one, its field is
// taken even if empty.
QString textOr(const std::optional<QString>& value, const CodexAutomation* fallback, QString CodexAutomation::*field,
               const QString& otherwise)
{
    if (value) {
        return *value;
    }
    return fallback ? fallback->*field : otherwise;
}

} // namespace

QString CodexDatabase::databasePath(const QString& codexHome)
{
    return codexHome + QStringLiteral("/sqlite/codex-dev.db");
}

// Letter case is ignored, so "Done" counts as success; a text in neither list, the empty one
// included, is Unknown.
CodexAutomationRunOutcome CodexDatabase::runOutcome(const QString& status)
{
    const QString upper = status.toUpper();
    if (upper == u"PENDING_REVIEW") {
        return CodexAutomationRunOutcome::PendingReview;
    }
    static const QStringList success{QStringLiteral("ACCEPTED"),  QStringLiteral("ARCHIVED"),
                                     QStringLiteral("COMPLETED"), QStringLiteral("DONE"),
                                     QStringLiteral("SUCCESS"),   QStringLiteral("SUCCEEDED")};
    static const QStringList failure{QStringLiteral("FAILED"),    QStringLiteral("FAILURE"),
                                     QStringLiteral("ERROR"),     QStringLiteral("ERRORED"),
                                     QStringLiteral("CANCELLED"), QStringLiteral("CANCELED")};
    if (success.contains(upper)) {
        return CodexAutomationRunOutcome::Success;
    }
    if (failure.contains(upper)) {
        return CodexAutomationRunOutcome::Failure;
    }
    return CodexAutomationRunOutcome::Unknown;
}

// The first text available wins: title and summary joined, as "Fix tests - 2 failed", then either
// alone, then the archive reason, then the status. A title or summary of blanks only counts as
// missing.
QString CodexDatabase::runDetail(const QString& status, const std::optional<QString>& title,
                                 const std::optional<QString>& summary, const std::optional<QString>& archivedReason)
{
    const QString trimmedTitle = title.value_or(QString()).trimmed();
    const QString trimmedSummary = summary.value_or(QString()).trimmed();
    if (!trimmedTitle.isEmpty() && !trimmedSummary.isEmpty()) {
        return trimmedTitle + QStringLiteral(" - ") + trimmedSummary;
    }
    if (!trimmedTitle.isEmpty()) {
        return trimmedTitle;
    }
    if (!trimmedSummary.isEmpty()) {
        return trimmedSummary;
    }
    if (archivedReason && !archivedReason->isEmpty()) {
        return QStringLiteral("アーカイブ済み：") + *archivedReason;
    }
    // "PENDING_REVIEW" reads as "pending review"; a run without a status gets an empty detail.
    return status.toLower().replace(u'_', u' ');
}

QList<CodexAutomation> CodexDatabase::loadAutomations(const QString& codexHome,
                                                      const QHash<QString, CodexAutomation>& fallbackByID,
                                                      const QTimeZone& zone)
{
    const QString path = databasePath(codexHome);
    // Opening a missing file read-only would fail anyway, but the check keeps "no database" from being an error.
    if (!QFileInfo::exists(path)) {
        return {};
    }
    Connection connection = Connection::open(path, Connection::Mode::ReadOnly, kReadBusyTimeoutMs);
    return readAutomations(connection, fallbackByID, zone, path);
}

QList<CodexAutomation> CodexDatabase::readAutomations(Connection& connection,
                                                      const QHash<QString, CodexAutomation>& fallbackByID,
                                                      const QTimeZone& zone, const QString& path)
{
    // One read transaction, so runs and automations come from the same snapshot.
    connection.execute(QStringLiteral("BEGIN"));
    const QHash<QString, QList<CodexAutomationRun>> runsByID = readRuns(connection, zone);
    QList<CodexAutomation> automations = readAutomationRows(connection, runsByID, fallbackByID, path);
    connection.execute(QStringLiteral("COMMIT"));
    return automations;
}

QHash<QString, QList<CodexAutomationRun>> CodexDatabase::readRuns(Connection& connection, const QTimeZone& zone)
{
    QHash<QString, QList<CodexAutomationRun>> runsByID;
    Statement runs = connection.prepare(kRunsQuery);
    const Columns columns(runs, {"thread_id", "automation_id", "status", "inbox_title", "inbox_summary", "created_at",
                                 "archived_reason"});
    while (runs.step()) {
        const std::optional<QString> automationID = columns.text("automation_id");
        const std::optional<QString> threadID = columns.text("thread_id");
        const std::optional<qint64> createdAt = columns.integer("created_at");
        // A run needs its automation, its thread and its time, so a row where one is NULL or of
        // the wrong class is left out. A missing status is tolerated: it becomes empty text and
        // the outcome Unknown.
        if (!automationID || !threadID || !createdAt) {
            continue;
        }
        const QString status = columns.text("status").value_or(QString());
        // created_at counts milliseconds since 1970 in UTC, so 1700000000000 is 2023-11-14
        // 22:13:20 UTC, expressed in `zone`. The index operator creates the list at an
        // automation's first run.
        runsByID[*automationID].append(
            CodexAutomationRun{QDateTime::fromMSecsSinceEpoch(*createdAt, zone), runOutcome(status), *threadID,
                               runDetail(status, columns.text("inbox_title"), columns.text("inbox_summary"),
                                         columns.text("archived_reason"))});
    }
    return runsByID;
}

// Returns only automations that have a row. Those known from a definition file alone are missing
// here, and CodexAutomationStore::load() keeps them from its own pass over the files.
QList<CodexAutomation> CodexDatabase::readAutomationRows(Connection& connection,
                                                         const QHash<QString, QList<CodexAutomationRun>>& runsByID,
                                                         const QHash<QString, CodexAutomation>& fallbackByID,
                                                         const QString& path)
{
    QList<CodexAutomation> automations;
    Statement rows = connection.prepare(kAutomationsQuery);
    const Columns columns(rows, {"id", "name", "prompt", "status", "rrule", "model", "reasoning_effort", "cwds",
                                 "created_at", "updated_at"});
    while (rows.step()) {
        const std::optional<QString> id = columns.text("id");
        if (!id) {
            continue;
        }
        const auto found = fallbackByID.constFind(*id);
        // Points into the caller's hash, which stays unchanged during the loop; null when no
        // definition file has this id.
        const CodexAutomation* file = found == fallbackByID.cend() ? nullptr : &*found;
        CodexAutomation a;
        a.id = *id;
        // The query has no column for this, nor for the execution environment below, so only the
        // file can supply them.
        a.kind = file ? file->kind : QStringLiteral("cron");
        a.name = textOr(columns.text("name"), file, &CodexAutomation::name, *id);
        a.prompt = textOr(columns.text("prompt"), file, &CodexAutomation::prompt, QString());
        a.status = textOr(columns.text("status"), file, &CodexAutomation::status, QStringLiteral("ACTIVE"));
        a.rrule = textOr(columns.text("rrule"), file, &CodexAutomation::rrule, QString());
        a.model = firstOf(columns.text("model"), file, &CodexAutomation::model);
        a.reasoningEffort = firstOf(columns.text("reasoning_effort"), file, &CodexAutomation::reasoningEffort);
        a.executionEnvironment = file ? file->executionEnvironment : std::nullopt;
        // Unlike the texts above, an empty list counts as missing here, so the file's folders
        // replace it.
        a.cwds = CodexDefinitionFile::stringArray(columns.text("cwds"));
        if (a.cwds.isEmpty() && file) {
            a.cwds = file->cwds;
        }
        a.createdAtMS = firstOf(columns.integer("created_at"), file, &CodexAutomation::createdAtMS);
        a.updatedAtMS = firstOf(columns.integer("updated_at"), file, &CodexAutomation::updatedAtMS);
        // Without a definition file the database stands in, and as its name does not end in
        // ".toml", CodexAutomationActions::openDefinition() reveals it instead of opening it.
        a.filePath = file ? file->filePath : path;
        a.databasePath = path;
        a.runs = runsByID.value(*id);
        automations.append(std::move(a));
    }
    return automations;
}

void CodexDatabase::updateAutomationStatus(const QString& databasePath, const QString& automationID,
                                           const QString& status, qint64 updatedAtMS)
{
    Connection connection = Connection::open(databasePath, Connection::Mode::ReadWrite, kWriteBusyTimeoutMs);
    // IMMEDIATE takes the write lock up front, so waiting for the Codex tool uses the busy time-out.
    connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    Statement update = connection.prepare(kUpdateStatement);
    // Positions count from 1 and follow the question marks in kUpdateStatement: status, time, id.
    update.bind(1, status).bind(2, updatedAtMS).bind(3, automationID);
    // An UPDATE yields no rows, so a single step runs it to its end.
    update.step();
    connection.execute(QStringLiteral("COMMIT"));
}

QString CodexDatabase::describeReadFailure(const QString& databasePath, const DatabaseError& error)
{
    // Both texts go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the path stays as it is, where chained calls would replace it.
    return QStringLiteral("データベース“%1”を読み込めませんでした：%2").arg(databasePath, error.message());
}

QString CodexDatabase::describeWriteFailure(const QString& databasePath, const DatabaseError& error)
{
    return QStringLiteral("データベース“%1”を更新できませんでした：%2").arg(databasePath, error.message());
}

} // namespace velmora

/*
 * Writes definitions, run folders and a SQLite database below the home path given at construction.
 * The path getters only compute; the writing methods create the folders they need, so they can be
 * called in any order, except that SQL on the tables needs createDatabase() first. Each execute()
 * opens and closes its own connection, so the fixture holds no lock between calls.
 */
#include "support/CodexHomeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace velmora::test {

CodexHomeFixture::CodexHomeFixture(QString home)
    : m_home(std::move(home))
{
}

QString CodexHomeFixture::automationsDir() const
{
    return m_home + QStringLiteral("/automations");
}

QString CodexHomeFixture::databasePath() const
{
    return m_home + QStringLiteral("/sqlite/codex-dev.db");
}

// Replaces an existing file, and treats a write of fewer bytes than given as a failure.
void CodexHomeFixture::writeBytes(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw std::runtime_error("cannot create folder for " + path.toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QString CodexHomeFixture::writeDefinition(const QString& folder, const QByteArray& contents) const
{
    const QString path = automationsDir() + u'/' + folder + QStringLiteral("/automation.toml");
    writeBytes(path, contents);
    return path;
}

QString CodexHomeFixture::writeRun(const QString& folder, const QDate& day,
                                   const QList<std::pair<QString, QByteArray>>& files) const
{
    const QString path = automationsDir() + u'/' + folder + QStringLiteral("/run-") + day.toString(Qt::ISODate);
    // Made explicitly so that a run without files still has its folder.
    if (!QDir().mkpath(path)) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    for (const auto& [name, bytes] : files) {
        writeBytes(path + u'/' + name, bytes);
    }
    return path;
}

void CodexHomeFixture::execute(const QString& sql) const
{
    // SQLITE_OPEN_CREATE creates the file but not its folder. If this fails, the open below
    // reports it.
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(databasePath());
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The text is copied first because closing frees it.
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open fixture database: " + message);
    }
    char* error = nullptr;
    // Runs all statements in the string in turn and stops at the first error; result rows are
    // dropped.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Thrown only after the message and the connection are released, so a failure leaks neither.
    if (rc != SQLITE_OK) {
        throw std::runtime_error("fixture SQL failed: " + message);
    }
}

void CodexHomeFixture::createDatabase(Schema schema, Journal journal) const
{
    // WAL mode is stored in the file, so connections opened later use it too.
    QString sql = journal == Journal::Wal ? QStringLiteral("PRAGMA journal_mode=WAL;")
                                          : QStringLiteral("PRAGMA journal_mode=DELETE;");
    // There is no IF NOT EXISTS, so a second call on the same home throws.
    sql += QStringLiteral("CREATE TABLE automations (id TEXT PRIMARY KEY, name TEXT, prompt TEXT, status TEXT, "
                          "rrule TEXT, model TEXT, reasoning_effort TEXT, cwds TEXT, created_at INTEGER, "
                          "updated_at INTEGER, extra TEXT);");
    if (schema != Schema::WithoutRunsTable) {
        sql += QStringLiteral("CREATE TABLE automation_runs (thread_id TEXT, automation_id TEXT, status TEXT, "
                              "thread_title TEXT, source_cwd TEXT, inbox_title TEXT, ");
        if (schema != Schema::WithoutSummaryColumn) {
            sql += QStringLiteral("inbox_summary TEXT, ");
        }
        sql += QStringLiteral("created_at INTEGER, updated_at INTEGER, archived_reason TEXT);");
    }
    execute(sql);
}

} // namespace velmora::test

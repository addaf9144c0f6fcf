/*
 * Builds the schema history as a list of named steps, each a lambda that runs its SQL on the
 * connection the migrator hands it. Later steps build on earlier ones: the usage back-fill in v6
 * reads the columns v5 added, and the permission step filters on the jobType column from v2. New
 * steps therefore belong at the end. The current shape of a table is its CREATE statement plus the
 * ALTER statements that follow it.
 */
#include "storage/DatabaseMigrations.h"

namespace velmora {

// The total treats missing counts as zero, because in SQL one NULL operand would make the whole
// sum NULL: input 100, output 20, creation NULL and read 5 give 125. The single columns are copied
// as they are and keep their NULLs. The WHERE clause picks rows holding a cost or at least one
// token count, so runs without usage keep a NULL executionRuntime. A row with a cost but no counts
// gets a total of 0. The header's extern declaration gives this constant external linkage; a
// namespace-level const would otherwise be local to this source.
const char* const copyClaudeUsageSql = "UPDATE execution_logs\n"
                                       "SET executionRuntime = 'claude',\n"
                                       "    aiTotalCostUSD = claudeTotalCostUSD,\n"
                                       "    aiInputTokens = claudeInputTokens,\n"
                                       "    aiOutputTokens = claudeOutputTokens,\n"
                                       "    aiCacheCreationInputTokens = claudeCacheCreationInputTokens,\n"
                                       "    aiCacheReadInputTokens = claudeCacheReadInputTokens,\n"
                                       "    aiReasoningOutputTokens = 0,\n"
                                       "    aiTotalTokens = COALESCE(claudeInputTokens, 0)\n"
                                       "        + COALESCE(claudeOutputTokens, 0)\n"
                                       "        + COALESCE(claudeCacheCreationInputTokens, 0)\n"
                                       "        + COALESCE(claudeCacheReadInputTokens, 0),\n"
                                       "    aiSessionId = claudeSessionId\n"
                                       "WHERE claudeTotalCostUSD IS NOT NULL\n"
                                       "   OR claudeInputTokens IS NOT NULL\n"
                                       "   OR claudeOutputTokens IS NOT NULL\n"
                                       "   OR claudeCacheCreationInputTokens IS NOT NULL\n"
                                       "   OR claudeCacheReadInputTokens IS NOT NULL";

namespace {

// Runs the statements in list order and stops at the first one that throws, leaving the rest
// unexecuted.
void executeEach(Connection& connection, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements) {
        connection.execute(QString::fromUtf8(sql));
    }
}

bool hasColumn(Connection& connection, const QString& table, const QString& column)
{
    Statement info = connection.prepare(u"PRAGMA table_info(" + table + u")");
    while (info.step()) {
        if (info.text(QStringLiteral("name")) == column) {
            return true;
        }
    }
    return false;
}

} // namespace

Migrator databaseMigrator()
{
    Migrator migrator;
    // Plain CREATE on purpose: a table or index that already exists means a file this code does not know,
    // and opening it must fail rather than adopt it.
    migrator.registerMigration(QStringLiteral("v1_create_tables"), [](Connection& c) {
        // finishedAt and exitCode may be NULL, so a run can be stored before it has ended. The
        // cascade on jobId removes a job's runs with the job, provided foreign keys are enabled on
        // the connection, which SQLite decides per connection.
        executeEach(c, {"CREATE TABLE jobs (\n"
                        "    id TEXT PRIMARY KEY,\n"
                        "    name TEXT NOT NULL,\n"
                        "    schedule TEXT NOT NULL,\n"
                        "    command TEXT NOT NULL,\n"
                        "    isActive BOOLEAN NOT NULL DEFAULT 1,\n"
                        "    createdAt DATETIME NOT NULL,\n"
                        "    updatedAt DATETIME NOT NULL\n"
                        ")",
                        "CREATE TABLE execution_logs (\n"
                        "    id TEXT PRIMARY KEY,\n"
                        "    jobId TEXT NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,\n"
                        "    startedAt DATETIME NOT NULL,\n"
                        "    finishedAt DATETIME,\n"
                        "    exitCode INTEGER,\n"
                        "    stdout TEXT,\n"
                        "    stderr TEXT,\n"
                        "    trigger TEXT NOT NULL\n"
                        ")"});
    });
    migrator.registerMigration(QStringLiteral("v2_add_job_type"), [](Connection& c) {
        // SQLite accepts a NOT NULL column on an existing table only with a non-NULL default. Jobs
        // already stored thus become 'command' jobs, the value the permission step later selects
        // on.
        executeEach(c, {"ALTER TABLE jobs ADD COLUMN jobType TEXT NOT NULL DEFAULT 'command'",
                        "ALTER TABLE jobs ADD COLUMN prompt TEXT"});
    });
    migrator.registerMigration(QStringLiteral("v3_add_working_directory"), [](Connection& c) {
        executeEach(c, {"ALTER TABLE jobs ADD COLUMN workingDirectory TEXT"});
    });
    migrator.registerMigration(QStringLiteral("v4_index_logs_by_job"), [](Connection& c) {
        // With jobId leading, one job's runs lie together in startedAt order, so its newest runs
        // can be read without a separate sort.
        executeEach(c, {"CREATE INDEX idx_execution_logs_jobId_startedAt ON execution_logs(jobId, startedAt)"});
    });
    migrator.registerMigration(QStringLiteral("v5_add_claude_usage_to_logs"), [](Connection& c) {
        executeEach(c, {"ALTER TABLE execution_logs ADD COLUMN claudeTotalCostUSD DOUBLE",
                        "ALTER TABLE execution_logs ADD COLUMN claudeInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN claudeOutputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN claudeCacheCreationInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN claudeCacheReadInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN claudeSessionId TEXT"});
    });
    migrator.registerMigration(QStringLiteral("v6_add_ai_usage_to_logs"), [](Connection& c) {
        // The back-fill must stay last in this list, since it writes to the columns the statements
        // before it add.
        executeEach(c, {"ALTER TABLE execution_logs ADD COLUMN executionRuntime TEXT",
                        "ALTER TABLE execution_logs ADD COLUMN aiTotalCostUSD DOUBLE",
                        "ALTER TABLE execution_logs ADD COLUMN aiInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiOutputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiCacheCreationInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiCacheReadInputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiReasoningOutputTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiTotalTokens INTEGER",
                        "ALTER TABLE execution_logs ADD COLUMN aiSessionId TEXT", copyClaudeUsageSql});
    });
    migrator.registerMigration(QStringLiteral("v7_index_logs_by_startedAt"), [](Connection& c) {
        // The v4 index cannot seek by time alone because jobId comes first in it; reads and
        // deletes by cutoff across all jobs need startedAt leading. IF NOT EXISTS lets this step
        // pass when an index of that name is already there.
        executeEach(c, {"CREATE INDEX IF NOT EXISTS idx_execution_logs_startedAt ON execution_logs(startedAt)"});
    });
    migrator.registerMigration(QStringLiteral("v8_add_job_group_and_tags"), [](Connection& c) {
        executeEach(c, {"ALTER TABLE jobs ADD COLUMN groupName TEXT", "ALTER TABLE jobs ADD COLUMN tagsText TEXT"});
    });
    migrator.registerMigration(QStringLiteral("20260715_add_execution_permission"), [](Connection& c) {
        // A file that already has the column skips the UPDATE below as well, so permissions stored
        // in it are not overwritten.
        if (hasColumn(c, QStringLiteral("jobs"), QStringLiteral("executionPermission"))) {
            return;
        }
        // The default fills every existing row with 'restricted' first; the UPDATE then lifts the
        // jobs of type 'command' to 'unrestricted'.
        executeEach(c, {"ALTER TABLE jobs ADD COLUMN executionPermission TEXT NOT NULL DEFAULT 'restricted'"});
        // Shell-command jobs that predate the permission keep running unattended; prompt jobs start restricted.
        Statement update = c.prepare(QStringLiteral("UPDATE jobs SET executionPermission = ? WHERE jobType = ?"));
        update.bind(1, QStringLiteral("unrestricted")).bind(2, QStringLiteral("command")).step();
    });
    migrator.registerMigration(QStringLiteral("20260831_add_services"), [](Connection& c) {
        // SQLite treats NULLs as distinct under UNIQUE, so many services may have no port or
        // import data, while two services cannot share port 8080. Name, command and working
        // directory are mandatory.
        executeEach(c, {"CREATE TABLE services (\n"
                        "    id TEXT PRIMARY KEY,\n"
                        "    name TEXT NOT NULL UNIQUE,\n"
                        "    command TEXT NOT NULL,\n"
                        "    workingDirectory TEXT NOT NULL,\n"
                        "    port INTEGER UNIQUE,\n"
                        "    autoStart BOOLEAN NOT NULL DEFAULT 0,\n"
                        "    keepAlive BOOLEAN NOT NULL DEFAULT 1,\n"
                        "    importedPlistPath TEXT UNIQUE,\n"
                        "    importedLabel TEXT UNIQUE,\n"
                        "    createdAt DATETIME NOT NULL\n"
                        ")"});
    });
    return migrator;
}

} // namespace velmora

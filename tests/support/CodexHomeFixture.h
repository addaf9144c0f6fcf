#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace velmora::test {

/**
 * Builds a Codex home folder on disk: definition files, run folders and the Codex database with its two
 * tables, created through the sqlite3 API. Needs only Qt Core and SQLite, so benchmarks can use it too.
 * Every failure throws std::runtime_error.
 */
class CodexHomeFixture
{
public:
    enum class Schema { Complete, WithoutRunsTable, WithoutSummaryColumn };
    enum class Journal { Wal, Rollback };

    explicit CodexHomeFixture(QString home);

    QString home() const { return m_home; }
    QString automationsDir() const;
    QString databasePath() const;

    /** Writes "automation.toml" in `folder` below the automations folder; gives its path. */
    QString writeDefinition(const QString& folder, const QByteArray& contents) const;
    /** Creates "run-<day>" in `folder` with the given files; gives its path. */
    QString writeRun(const QString& folder, const QDate& day,
                     const QList<std::pair<QString, QByteArray>>& files = {}) const;

    void createDatabase(Schema schema = Schema::Complete, Journal journal = Journal::Wal) const;
    /** Runs SQL on the database (created if missing). */
    void execute(const QString& sql) const;

    static void writeBytes(const QString& path, const QByteArray& bytes);

private:
    QString m_home;
};

} // namespace velmora::test

/*
 * Checks how registered migrations are applied to a database through a pool. The migrator runs
 * them in the order of registration, skips those whose identifier is in the velmora_migrations
 * ledger, and records each one that succeeds. A failing migration is rolled back by itself, stops
 * the run and keeps the earlier ones. Foreign keys are not enforced while a migration runs but are
 * checked before it commits.
 */
#include "storage/sql/DatabaseError.h"
#include "storage/sql/Migrator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace velmora;

namespace {

class MigratorTest : public ::testing::Test
{
protected:
    // Leaves out the migrator's own ledger table and sorts by name, so the result can be compared
    // with a fixed list.
    static QStringList tables(Pool& pool)
    {
        return pool.read([](Connection& c) {
            QStringList names;
            Statement s = c.prepare(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'velmora_%' ORDER BY name"));
            while (s.step()) {
                names.append(s.textAt(0));
            }
            return names;
        });
    }

    // Meant for queries that surely return a row, such as COUNT(*), because the result of step()
    // is not looked at.
    static qint64 scalar(Pool& pool, const QString& sql)
    {
        return pool.read([&](Connection& c) {
            Statement s = c.prepare(sql);
            s.step();
            return s.int64At(0);
        });
    }

    QTemporaryDir m_dir;
    // Takes its path from m_dir, which must therefore be declared first; it also means the pool is
    // destroyed before the folder.
    Pool m_pool{m_dir.filePath(QStringLiteral("m.db"))};
};

} // namespace

TEST_F(MigratorTest, AppliesPendingMigrationsOnceInOrder)
{
    int runs = 0;
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("one"), [&](Connection& c) {
        ++runs;
        c.execute(QStringLiteral("CREATE TABLE a (x)"));
    });
    migrator.registerMigration(QStringLiteral("two"), [&](Connection& c) {
        ++runs;
        c.execute(QStringLiteral("CREATE TABLE b (x)"));
    });
    migrator.registerMigration(QStringLiteral("three"), [&](Connection& c) {
        ++runs;
        c.execute(QStringLiteral("CREATE TABLE c (x)"));
    });

    // Takes the first two in order of registration and leaves "three" pending for migrate() below.
    migrator.migrateFirst(m_pool, 2);
    EXPECT_EQ(Migrator::appliedIdentifiers(m_pool), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(tables(m_pool), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // A ledger row that names no registered migration is ignored; recorded ones never run again, even when
    // their tables are gone.
    m_pool.write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO velmora_migrations VALUES ('from-the-future'); DROP TABLE a"));
    });
    migrator.migrate(m_pool);
    migrator.migrate(m_pool);
    // Two bodies ran in migrateFirst() and one in the first migrate(); the second migrate() found
    // nothing to do.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(tables(m_pool), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    // The unknown row is ignored but not removed: one, two, three and from-the-future make four.
    EXPECT_EQ(Migrator::appliedIdentifiers(m_pool).size(), 4);
}

TEST_F(MigratorTest, FailureRollsBackOnlyThatMigrationAndStops)
{
    bool thirdRan = false;
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("one"), [](Connection& c) { c.execute(QStringLiteral("CREATE TABLE a (x)")); });
    migrator.registerMigration(QStringLiteral("two"), [](Connection& c) {
        // This succeeds before the next statement fails, so the absence of b afterwards proves the
        // rollback.
        c.execute(QStringLiteral("CREATE TABLE b (x)"));
        c.execute(QStringLiteral("CREATE TABLE a (x)")); // already there
    });
    migrator.registerMigration(QStringLiteral("three"), [&](Connection&) { thirdRan = true; });

    try {
        migrator.migrate(m_pool);
        ADD_FAILURE() << "migration succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
        // The migrator puts the identifier in front of SQLite's message but passes the result code
        // on unchanged.
        EXPECT_EQ(error.message(), QStringLiteral("Migration \"two\" failed: table a already exists"));
    }
    EXPECT_FALSE(thirdRan);
    EXPECT_EQ(tables(m_pool), QStringList{QStringLiteral("a")});
    EXPECT_EQ(Migrator::appliedIdentifiers(m_pool), QStringList{QStringLiteral("one")});
    // Enforcement is a setting of the connection, not of the file, so it is asked through write()
    // and not through scalar(), which uses read().
    m_pool.write([](Connection& c) {
        Statement s = c.prepare(QStringLiteral("PRAGMA foreign_keys"));
        s.step();
        EXPECT_EQ(s.int64At(0), 1) << "enforcement must be back on after a failure";
    });
}

TEST_F(MigratorTest, ForeignKeysAreOffDuringAMigrationAndCheckedBeforeCommit)
{
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("schema"), [](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                                 "CREATE TABLE child (id TEXT, parentId TEXT REFERENCES parent(id) ON DELETE CASCADE);"
                                 "INSERT INTO parent VALUES ('p'); INSERT INTO child VALUES ('c', 'p');"));
    });
    // Rebuilding the parent table would cascade-delete the children if enforcement were on.
    migrator.registerMigration(QStringLiteral("rebuild"), [](Connection& c) {
        // With enforcement on, SQLite's DROP TABLE first deletes the rows, which would set off the
        // cascade and empty child.
        c.execute(QStringLiteral("CREATE TABLE parent_new (id TEXT PRIMARY KEY, extra TEXT);"
                                 "INSERT INTO parent_new (id) SELECT id FROM parent;"
                                 "DROP TABLE parent; ALTER TABLE parent_new RENAME TO parent;"));
    });
    migrator.migrate(m_pool);
    EXPECT_EQ(scalar(m_pool, QStringLiteral("SELECT COUNT(*) FROM child")), 1);

    Migrator orphaning;
    // Both identifiers are already in the ledger, so these empty bodies are never run; only
    // "orphan" is pending.
    orphaning.registerMigration(QStringLiteral("schema"), [](Connection&) {});
    orphaning.registerMigration(QStringLiteral("rebuild"), [](Connection&) {});
    orphaning.registerMigration(QStringLiteral("orphan"), [](Connection& c) {
        // The INSERT itself succeeds although no parent 'nobody' exists; the check before the
        // commit is what fails.
        c.execute(QStringLiteral("INSERT INTO child VALUES ('lost', 'nobody')"));
    });
    try {
        orphaning.migrate(m_pool);
        ADD_FAILURE() << "orphan committed";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(error.message().contains(u"orphan"));
    }
    EXPECT_EQ(scalar(m_pool, QStringLiteral("SELECT COUNT(*) FROM child")), 1);
    EXPECT_EQ(Migrator::appliedIdentifiers(m_pool).size(), 2);
}

/*
 * Brings a database up to date by running registered migrations in order and recording each
 * identifier in a ledger table. A migration and its ledger row commit in one transaction, so a
 * failure undoes both and a later run tries it again. Migrations committed before the failure
 * stay.
 */
#include "storage/sql/Migrator.h"

#include "storage/sql/DatabaseError.h"

#include <QSet>

#include <sqlite3.h>

namespace velmora {

namespace {

QString ledger()
{
    return QString::fromLatin1(Migrator::ledgerTable);
}

} // namespace

void Migrator::registerMigration(const QString& identifier, std::function<void(Connection&)> apply)
{
    m_migrations.append({identifier, std::move(apply)});
}

// With five registered, a count of 3 and the first one recorded, this applies the second and
// third. A count above the list size means all, and zero or less applies none.
void Migrator::migrateFirst(Pool& pool, int count) const
{
    pool.withWriter([&](Connection& writer) {
        writer.execute(u"CREATE TABLE IF NOT EXISTS " + ledger() + u" (identifier TEXT NOT NULL PRIMARY KEY)");
        QSet<QString> recorded;
        Statement select = writer.prepare(u"SELECT identifier FROM " + ledger());
        while (select.step()) {
            recorded.insert(select.textAt(0));
        }
        const qsizetype limit = std::min<qsizetype>(count, m_migrations.size());
        for (qsizetype i = 0; i < limit; ++i) {
            if (!recorded.contains(m_migrations[i].identifier)) {
                apply(writer, m_migrations[i]);
            }
        }
    });
}

// Enforcement is off because dropping a parent table while rebuilding it could otherwise cascade
// into its child rows. The writer must not already be in a transaction, or BEGIN fails.
void Migrator::apply(Connection& writer, const Migration& migration)
{
    // The pragma is a no-op inside a transaction, so it brackets the transaction.
    writer.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    try {
        writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
        migration.apply(writer);
        Statement record = writer.prepare(u"INSERT INTO " + ledger() + u" (identifier) VALUES (?)");
        record.bind(1, migration.identifier);
        record.step();
        // Looks for broken references that went unenforced during the migration; one row is enough
        // to fail it before the commit.
        Statement check = writer.prepare(QStringLiteral("PRAGMA foreign_key_check"));
        if (check.step()) {
            throw DatabaseError(SQLITE_CONSTRAINT, QStringLiteral("FOREIGN KEY constraint failed in table %1")
                                                       .arg(check.textAt(0)));
        }
        writer.execute(QStringLiteral("COMMIT"));
    } catch (const DatabaseError& error) {
        // BEGIN may have failed, or SQLite may have rolled back already; a ROLLBACK would then be
        // an error itself.
        if (writer.inTransaction()) {
            // A failing rollback is dropped so that the migration's own error is the one reported.
            try {
                writer.execute(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError&) {
            }
        }
        writer.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        // Keeps the result code, so isTransient() answers as before; a DecodingError leaves here
        // as a plain DatabaseError.
        throw DatabaseError(error.resultCode(),
                            QStringLiteral("Migration \"%1\" failed: %2").arg(migration.identifier, error.message()));
    } catch (...) {
        if (writer.inTransaction()) {
            writer.execute(QStringLiteral("ROLLBACK"));
        }
        writer.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        throw;
    }
    writer.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
}

// Lists identifiers in the order they were recorded, by rowid. The ledger table must exist, or the
// prepare throws.
QStringList Migrator::appliedIdentifiers(Pool& pool)
{
    return pool.read([](Connection& reader) {
        QStringList identifiers;
        Statement select = reader.prepare(u"SELECT identifier FROM " + ledger() + u" ORDER BY rowid");
        while (select.step()) {
            identifiers.append(select.textAt(0));
        }
        return identifiers;
    });
}

} // namespace velmora

#pragma once

#include "storage/sql/Pool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora {

/**
 * Brings a database file forward through named migrations, in registration order. Each applied one is
 * recorded in a ledger table and never runs again, whatever the schema looks like. Each pending one runs
 * in its own immediate transaction with foreign keys off, records itself, and must pass a full foreign-key
 * check before it commits; a failure rolls back that migration only and stops there.
 */
class Migrator
{
public:
    static constexpr const char* ledgerTable = "velmora_migrations";

    void registerMigration(const QString& identifier, std::function<void(Connection&)> apply);

    /** Applies every pending migration; throws the failing one's error with its identifier in front. */
    void migrate(Pool& pool) const { migrateFirst(pool, static_cast<int>(m_migrations.size())); }
    /** Applies the pending ones among the first `count` registered (older files are built this way). */
    void migrateFirst(Pool& pool, int count) const;

    /** Identifiers recorded in the ledger, in the order they were applied. */
    static QStringList appliedIdentifiers(Pool& pool);

private:
    struct Migration
    {
        QString identifier;
        std::function<void(Connection&)> apply;
    };

    static void apply(Connection& writer, const Migration& migration);

    QList<Migration> m_migrations;
};

} // namespace velmora

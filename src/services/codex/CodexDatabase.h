#pragma once

#include "core/codex/CodexAutomation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class Connection;
class DatabaseError;

/**
 * The Codex tool's own SQLite database ("sqlite/codex-dev.db" in the Codex home): its automations and
 * runs, read on every load, and the status write of pause and resume. It is someone else's file, so
 * it is only ever opened on demand, never created, and read with exactly the columns named here.
 */
class CodexDatabase
{
public:
    static QString databasePath(const QString& codexHome);

    /**
     * The database's automations in row order, gaps filled from the file-based automation with the same
     * id; run dates are expressed in `zone`. A missing database file gives an empty list. Throws DatabaseError
     * when the database cannot be opened or either statement fails; nothing is returned then.
     */
    static QList<CodexAutomation> loadAutomations(const QString& codexHome,
                                                  const QHash<QString, CodexAutomation>& fallbackByID,
                                                  const QTimeZone& zone);

    /**
     * The same read on a connection already open to such a database, which names itself `path` in what it
     * returns; throws DatabaseError when either statement fails.
     */
    static QList<CodexAutomation> readAutomations(Connection& connection,
                                                  const QHash<QString, CodexAutomation>& fallbackByID,
                                                  const QTimeZone& zone, const QString& path);

    /** The outcome of a run's status text (upper-cased, untrimmed). */
    static CodexAutomationRunOutcome runOutcome(const QString& status);
    /** What to show with a run: title and summary, else the archived reason, else the status in words. */
    static QString runDetail(const QString& status, const std::optional<QString>& title,
                             const std::optional<QString>& summary, const std::optional<QString>& archivedReason);

    /** Sets status and update time of one row in one immediate transaction; throws DatabaseError. */
    static void updateAutomationStatus(const QString& databasePath, const QString& automationID, const QString& status,
                                       qint64 updatedAtMS);

    /** Japanese descriptions of a failure, naming the database file. */
    static QString describeReadFailure(const QString& databasePath, const DatabaseError& error);
    static QString describeWriteFailure(const QString& databasePath, const DatabaseError& error);

    static const QString kRunsQuery;
    static const QString kAutomationsQuery;
    static const QString kUpdateStatement;

private:
    static QHash<QString, QList<CodexAutomationRun>> readRuns(Connection& connection, const QTimeZone& zone);
    static QList<CodexAutomation> readAutomationRows(Connection& connection,
                                                     const QHash<QString, QList<CodexAutomationRun>>& runsByID,
                                                     const QHash<QString, CodexAutomation>& fallbackByID,
                                                     const QString& path);
};

} // namespace velmora

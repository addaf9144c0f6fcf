/*
 * Switches an automation between paused and active in up to two places, a database row and a TOML
 * file. The steps run in order and the first failure ends the call, so the returned text is how a
 * caller learns of it; a DatabaseError is turned into such text and not passed on. An automation
 * with neither place to write to also ends in a description.
 */
#include "services/codex/CodexStatusWriter.h"

#include "core/files/AtomicFile.h"
#include "core/codex/CodexDefinitionFile.h"
#include "core/files/Utf8File.h"
#include "platform/Clock.h"
#include "services/codex/CodexDatabase.h"
#include "storage/sql/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>

namespace velmora {

Q_LOGGING_CATEGORY(codexStatusLog, "com.velmora.CodexStatusWriter")

QString CodexStatusWriter::toggledStatus(const CodexAutomation& automation)
{
    return automation.isActive() ? QStringLiteral("PAUSED") : QStringLiteral("ACTIVE");
}

QString CodexStatusWriter::updateAutomationStatus(const CodexAutomation& automation, const QString& status,
                                                  const Clock& clock)
{
    if (automation.databasePath) {
        try {
            CodexDatabase::updateAutomationStatus(*automation.databasePath, automation.id, status,
                                                  clock.now().toMSecsSinceEpoch());
        } catch (const DatabaseError& error) {
            qCWarning(codexStatusLog) << "Codex database update failed:" << error.message();
            return CodexDatabase::describeWriteFailure(*automation.databasePath, error);
        }
    }
    // With a database path, a missing definition file still ends in success, because the row has
    // been written by then. A path with another ending is never rewritten as TOML.
    if (automation.filePath.endsWith(QStringLiteral("automation.toml")) && QFileInfo::exists(automation.filePath)) {
        return updateDefinitionFile(automation.filePath, status, clock);
    }
    if (automation.databasePath) {
        return {};
    }
    return missingFileDescription(automation.filePath);
}

QString CodexStatusWriter::updateDefinitionFile(const QString& path, const QString& status, const Clock& clock)
{
    QString error;
    // Keep a byte-order mark: every byte but the two rewritten lines stays as it was.
    const std::optional<QString> text = readUtf8File(path, &error, Utf8Bom::Keep);
    if (!text) {
        return error;
    }
    // The added quotes make the value a TOML string: PAUSED is stored as "PAUSED". The second call
    // works on the result of the first, so both lines reach the disk in one write.
    QString updated = CodexDefinitionFile::setTopLevelTOMLValue(*text, QStringLiteral("status"), u'"' + status + u'"',
                                                                QStringLiteral("name"));
    // The clock is read again here, so this time can differ slightly from the one in the database
    // row.
    updated = CodexDefinitionFile::setTopLevelTOMLValue(updated, QStringLiteral("updated_at"),
                                                        QString::number(clock.now().toMSecsSinceEpoch()),
                                                        QStringLiteral("created_at"));
    // The file belongs to the Codex tool: the rewrite keeps its permissions.
    struct stat info
    {
    };
    // The mask drops the file type and keeps the permission bits, so 0100644 becomes 0644. If stat
    // fails, only the owner gets access.
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0600;
    const QString failure = writeFileAtomically(path, updated.toUtf8(), mode);
    if (!failure.isEmpty()) {
        return QStringLiteral("ファイル“%1”を書き込めませんでした：%2").arg(path, failure);
    }
    return {};
}

} // namespace velmora

#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/**
 * One scheduled job and the row type of table "jobs": what runs (a shell command or a prompt for one of the
 * AI command-line tools), when (a cron expression), where and with which permission. A plain value; a
 * change is a changed copy saved through the database.
 */
struct CronJob
{
    /** Declared with `Command` first; the editor's order is `allJobTypes()`. Stored as the case name. */
    enum class JobType { Command, ClaudePrompt, CodexPrompt };
    /** Stored as the case name. */
    enum class ExecutionPermission { Restricted, Unrestricted };

    /** Column expressions that queries use by name. */
    struct Columns
    {
        static constexpr QLatin1String name{"name"};
    };

    QString id;
    QString name;
    QString schedule;
    QString command;
    bool isActive = true;
    JobType jobType = JobType::Command;
    std::optional<QString> prompt;
    std::optional<QString> workingDirectory;
    std::optional<QString> groupName;
    std::optional<QString> tagsText;
    ExecutionPermission executionPermission = ExecutionPermission::Restricted;
    QDateTime createdAt;
    QDateTime updatedAt;

    /** A new job: no group or tags, created and updated at `now`. */
    static CronJob create(const QString& id, const QString& name, const QString& schedule, const QString& command,
                          bool isActive, JobType jobType, const std::optional<QString>& prompt,
                          const std::optional<QString>& workingDirectory, ExecutionPermission executionPermission,
                          const QDateTime& now);

    /** A fresh job id: a random UUID in upper case. */
    static QString newId();

    /**
     * The command line handed to the login shell: a command job's command unchanged; for a prompt job the
     * tool's fixed options for its permission followed by the quoted prompt.
     */
    QString effectiveCommand() const;

    /** Wraps `text` in single quotes; only a single quote inside is escaped (as '\''). */
    static QString shellQuote(const QString& text);

    bool operator==(const CronJob&) const = default;
};

/** Every kind in the order the editor offers them: Claude prompt, Codex prompt, command. */
const QList<CronJob::JobType>& allJobTypes();
/** Both permissions, restricted first. */
const QList<CronJob::ExecutionPermission>& allExecutionPermissions();

bool isPrompt(CronJob::JobType type);

QString toString(CronJob::JobType type);
QString toString(CronJob::ExecutionPermission permission);
/** Exact, case-sensitive stored texts only; nothing for anything else. */
std::optional<CronJob::JobType> jobTypeFromString(const QString& text);
std::optional<CronJob::ExecutionPermission> executionPermissionFromString(const QString& text);

} // namespace velmora

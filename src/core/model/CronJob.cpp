/*
 * Creates job records, turns a job into the shell line that runs it, and converts its enums to and
 * from text. The line comes from effectiveCommand, which picks the tool's options by job type and
 * permission and passes the prompt through shellQuote. Parsing searches the lists from allJobTypes
 * and allExecutionPermissions, so a value left out of them cannot be read back.
 */
#include "core/model/CronJob.h"

#include "core/text/EnumText.h"

#include <QUuid>

namespace velmora {

CronJob CronJob::create(const QString& id, const QString& name, const QString& schedule, const QString& command,
                        bool isActive, JobType jobType, const std::optional<QString>& prompt,
                        const std::optional<QString>& workingDirectory, ExecutionPermission executionPermission,
                        const QDateTime& now)
{
    CronJob job;
    job.id = id;
    job.name = name;
    job.schedule = schedule;
    job.command = command;
    job.isActive = isActive;
    job.jobType = jobType;
    job.prompt = prompt;
    job.workingDirectory = workingDirectory;
    job.executionPermission = executionPermission;
    job.createdAt = now;
    job.updatedAt = now;
    return job;
}

QString CronJob::newId()
{
    // Qt writes UUIDs in lower case, hence the conversion; ids held as QString compare
    // case-sensitively.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString CronJob::effectiveCommand() const
{
    const bool unrestricted = executionPermission == ExecutionPermission::Unrestricted;
    QString prefix;
    switch (jobType) {
    case JobType::Command:
        // Returns before any prefix is used, so the permission and the prompt have no effect on a
        // command job.
        return command;
    case JobType::ClaudePrompt:
        // Every prefix must end with a space, which separates the options from the quoted prompt.
        prefix = unrestricted
                     ? QStringLiteral("claude --dangerously-skip-permissions -p --output-format json ")
                     : QStringLiteral(
                           "claude --safe-mode --permission-mode dontAsk --no-session-persistence -p --output-format json ");
        break;
    case JobType::CodexPrompt:
        prefix = unrestricted
                     ? QStringLiteral("codex exec --dangerously-bypass-approvals-and-sandbox --skip-git-repo-check --json ")
                     : QStringLiteral("codex exec --sandbox workspace-write --skip-git-repo-check --json ");
        break;
    }
    // A missing prompt becomes a pair of quotes, so the tool still receives one empty argument
    // instead of none.
    return prefix + shellQuote(prompt.value_or(QString()));
}

QString CronJob::shellQuote(const QString& text)
{
    QString escaped = text;
    // A single-quoted shell string cannot contain its own quote, so each one closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'. This must happen before the
    // outer quotes are added, or they would be escaped too. Dollar signs, backticks and line feeds
    // need no change, since the shell takes them literally there.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

const QList<CronJob::JobType>& allJobTypes()
{
    static const QList<CronJob::JobType> types{CronJob::JobType::ClaudePrompt, CronJob::JobType::CodexPrompt,
                                               CronJob::JobType::Command};
    return types;
}

const QList<CronJob::ExecutionPermission>& allExecutionPermissions()
{
    static const QList<CronJob::ExecutionPermission> permissions{CronJob::ExecutionPermission::Restricted,
                                                                 CronJob::ExecutionPermission::Unrestricted};
    return permissions;
}

bool isPrompt(CronJob::JobType type)
{
    // A job type added later counts as a prompt unless this test is changed.
    return type != CronJob::JobType::Command;
}

QString toString(CronJob::JobType type)
{
    switch (type) {
    case CronJob::JobType::Command:
        return QStringLiteral("command");
    case CronJob::JobType::ClaudePrompt:
        return QStringLiteral("claudePrompt");
    case CronJob::JobType::CodexPrompt:
        return QStringLiteral("codexPrompt");
    }
    return {};
}

QString toString(CronJob::ExecutionPermission permission)
{
    switch (permission) {
    case CronJob::ExecutionPermission::Restricted:
        return QStringLiteral("restricted");
    case CronJob::ExecutionPermission::Unrestricted:
        return QStringLiteral("unrestricted");
    }
    return {};
}

std::optional<CronJob::JobType> jobTypeFromString(const QString& text)
{
    return enumFromString(allJobTypes(), text);
}

std::optional<CronJob::ExecutionPermission> executionPermissionFromString(const QString& text)
{
    return enumFromString(allExecutionPermissions(), text);
}

} // namespace velmora

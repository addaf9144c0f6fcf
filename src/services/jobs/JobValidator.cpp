/*
 * Checks a job's fields in a fixed order and returns the first broken rule; a separate step makes
 * the cleaned copy for storing. Working directories are resolved to their real path before being
 * compared with the allowed roots, and both steps use that same check, so a folder is stored in
 * its resolved form.
 */
#include "services/jobs/JobValidator.h"

#include "core/schedule/CronParser.h"
#include "core/text/Graphemes.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {

using Kind = ValidationError::Kind;

// Gives the real absolute path, or an empty string when nothing exists there. A relative path
// starts from the process's current directory.
QString resolved(const QString& path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    // Standardise first, then follow links; canonicalFilePath() gives "" for a path that does not exist.
    return QFileInfo(QDir::cleanPath(absolute)).canonicalFilePath();
}

// The added slash keeps siblings out: with root /home/u, /home/u/x is below it but /home/u2 is
// not. An empty root would otherwise match every absolute path.
bool isBelow(const QString& path, const QString& root)
{
    return !root.isEmpty() && (path == root || path.startsWith(root + u'/'));
}

} // namespace

std::optional<ValidationError> JobValidator::validate(const QString& name, const QString& schedule,
                                                      const QString& command, const std::optional<QString>& prompt,
                                                      CronJob::JobType jobType,
                                                      const std::optional<QString>& workingDirectory,
                                                      CronJob::ExecutionPermission executionPermission)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        return ValidationError(Kind::NameEmpty);
    }
    if (exceedsGraphemes(trimmedName, ValidationError::maxNameLength)) {
        return ValidationError(Kind::NameTooLong);
    }
    if (const std::optional<QString> problem = CronParser::validate(schedule)) {
        return ValidationError(Kind::ScheduleInvalid, *problem);
    }
    if (isPrompt(jobType)) {
        const QString text = prompt.value_or(QString());
        if (text.trimmed().isEmpty()) {
            return ValidationError(Kind::PromptEmpty);
        }
        // Counts the untrimmed text, because normalized() keeps the prompt as it was typed.
        if (exceedsGraphemes(text, ValidationError::maxPromptLength)) {
            return ValidationError(Kind::PromptTooLong);
        }
    } else {
        if (command.trimmed().isEmpty()) {
            return ValidationError(Kind::CommandEmpty);
        }
        if (exceedsGraphemes(command, ValidationError::maxCommandLength)) {
            return ValidationError(Kind::CommandTooLong);
        }
        if (executionPermission != CronJob::ExecutionPermission::Unrestricted) {
            return ValidationError(Kind::CommandPermissionRequired);
        }
    }
    // No folder and an empty one are both accepted; normalized() turns either into none.
    if (workingDirectory && !workingDirectory->isEmpty() && !validateWorkingDirectory(workingDirectory)) {
        return ValidationError(Kind::WorkingDirectoryInvalid);
    }
    return std::nullopt;
}

std::optional<ValidationError> JobValidator::validate(const CronJob& job)
{
    return validate(job.name, job.schedule, job.command, job.prompt, job.jobType, job.workingDirectory,
                    job.executionPermission);
}

std::optional<QString> JobValidator::validateWorkingDirectory(const std::optional<QString>& path)
{
    if (!path || path->isEmpty() || exceedsGraphemes(*path, maxWorkingDirectoryLength)) {
        return std::nullopt;
    }
    const QString candidate = resolved(*path);
    if (candidate.isEmpty()) {
        return std::nullopt;
    }
    // Home is resolved as well, since a real path would not match a home reached through a link.
    const QString home = resolved(QDir::homePath());
    // On macOS /tmp is a link to /private/tmp, so a folder given as /tmp/x arrives here as
    // /private/tmp/x.
    const bool allowed = isBelow(candidate, home) || isBelow(candidate, QStringLiteral("/tmp"))
                         || isBelow(candidate, QStringLiteral("/private/tmp"));
    if (!allowed || !QFileInfo(candidate).isDir()) {
        return std::nullopt;
    }
    return candidate;
}

// Expects a job that passed validate(). Clears the text its type does not use, so a job changed
// from command to prompt keeps no old command.
CronJob JobValidator::normalized(const CronJob& job)
{
    CronJob copy = job;
    copy.name = job.name.trimmed();
    if (isPrompt(job.jobType)) {
        copy.command = QString();
    } else {
        copy.prompt = std::nullopt;
    }
    copy.workingDirectory = validateWorkingDirectory(job.workingDirectory);
    return copy;
}

} // namespace velmora

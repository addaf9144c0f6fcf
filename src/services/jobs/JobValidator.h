#pragma once

#include "core/model/CronJob.h"
#include "services/jobs/ValidationError.h"

#include <QString>

#include <optional>

namespace velmora {

/**
 * The rules a job must pass before it is saved, checked in a fixed order so the user always sees the
 * first problem, and the check of its working folder (an existing folder below the home folder or /tmp).
 */
class JobValidator
{
public:
    JobValidator() = delete;

    static constexpr int maxWorkingDirectoryLength = 1024;

    /** The first failed rule, or nothing when the values may be saved. */
    static std::optional<ValidationError> validate(const QString& name, const QString& schedule, const QString& command,
                                                   const std::optional<QString>& prompt, CronJob::JobType jobType,
                                                   const std::optional<QString>& workingDirectory,
                                                   CronJob::ExecutionPermission executionPermission);
    static std::optional<ValidationError> validate(const CronJob& job);

    /**
     * The folder with "." and ".." and symbolic links resolved, when it is an existing folder in the home
     * folder or under /tmp; nothing otherwise. No tilde is expanded; a relative path is taken from the
     * current folder. Never touches the file system for a path longer than the limit.
     */
    static std::optional<QString> validateWorkingDirectory(const std::optional<QString>& path);

    /** The job as it is stored: trimmed name, only the field its kind uses, resolved folder or none. */
    static CronJob normalized(const CronJob& job);
};

} // namespace velmora

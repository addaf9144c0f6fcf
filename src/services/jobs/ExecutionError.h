#pragma once

#include <QString>

namespace velmora {

/**
 * Why a run request produced no record: one of the two refusals of admission, a cancelled wait for a
 * free place, or a process that could not be started. Each carries the message the user is shown.
 */
class ExecutionError
{
public:
    enum class Kind { PermissionRequired, AlreadyRunning, Cancelled, LaunchFailed };

    static ExecutionError permissionRequired() { return ExecutionError(Kind::PermissionRequired); }
    static ExecutionError alreadyRunning() { return ExecutionError(Kind::AlreadyRunning); }
    static ExecutionError cancelled() { return ExecutionError(Kind::Cancelled); }
    static ExecutionError launchFailed(const QString& platformMessage);

    Kind kind() const { return m_kind; }
    QString message() const;

    bool operator==(const ExecutionError&) const = default;

private:
    explicit ExecutionError(Kind kind, QString detail = {})
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    QString m_detail;
};

} // namespace velmora

/*
 * Turns the reason a run gave no record into the Japanese text for the user; only a failed launch
 * adds detail, the platform's own message.
 */
#include "services/jobs/ExecutionError.h"

namespace velmora {

ExecutionError ExecutionError::launchFailed(const QString& platformMessage)
{
    return ExecutionError(Kind::LaunchFailed, platformMessage);
}

QString ExecutionError::message() const
{
    switch (m_kind) {
    case Kind::PermissionRequired:
        return QStringLiteral("このシェルジョブには無人実行が許可されていません。");
    case Kind::AlreadyRunning:
        return QStringLiteral("このジョブはすでに実行中です。");
    case Kind::Cancelled:
        return QStringLiteral("ジョブの実行を取り消しました。");
    case Kind::LaunchFailed:
        return QStringLiteral("ジョブを起動できませんでした：") + m_detail;
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about an unhandled new kind.
    return {};
}

} // namespace velmora

/*
 * Gives the routine operations other than getRunEvents a default body that sends nothing: each
 * ignores its arguments and returns a future already finished with an Unsupported failure. All of
 * them go through one template helper, so a subclass overrides only what it can send, and callers
 * meet the rest as ordinary failures.
 */
#include "services/routines/ClaudeRoutineAPI.h"

#include <QFuture>

namespace velmora {

namespace {

// T appears only in the return type and cannot be deduced, so each caller names its success type.
// The failure is wrapped in the whole result variant first, since that is what the future carries.
template <typename T>
QFuture<ClaudeRoutineResult<T>> unsupported()
{
    return QtFuture::makeReadyFuture(ClaudeRoutineResult<T>(
        ClaudeRoutineFailure{ClaudeRoutineAPIError::simple(ClaudeRoutineAPIError::Kind::Unsupported)}));
}

} // namespace

QFuture<ClaudeRoutineResult<QList<ClaudeRoutine>>> ClaudeRoutineAPI::listAllRoutines()
{
    return unsupported<QList<ClaudeRoutine>>();
}

QFuture<ClaudeRoutineResult<ClaudeRoutine>> ClaudeRoutineAPI::getRoutine(const ClaudeRoutineID&)
{
    return unsupported<ClaudeRoutine>();
}

QFuture<ClaudeRoutineResult<QList<ClaudeRoutineRun>>> ClaudeRoutineAPI::listRuns(const ClaudeRoutineID&, int)
{
    return unsupported<QList<ClaudeRoutineRun>>();
}

QFuture<ClaudeRoutineResult<ClaudeRoutine>> ClaudeRoutineAPI::createRoutine(const ClaudeRoutineCreateRequest&)
{
    return unsupported<ClaudeRoutine>();
}

QFuture<ClaudeRoutineResult<std::monostate>> ClaudeRoutineAPI::setEnabled(bool, const ClaudeRoutineID&)
{
    return unsupported<std::monostate>();
}

QFuture<ClaudeRoutineResult<std::monostate>> ClaudeRoutineAPI::runNow(const ClaudeRoutineID&)
{
    return unsupported<std::monostate>();
}

QFuture<ClaudeRoutineResult<QList<ClaudeEnvironment>>> ClaudeRoutineAPI::listEnvironments()
{
    return unsupported<QList<ClaudeEnvironment>>();
}

QFuture<ClaudeRoutineResult<QList<ClaudeConnector>>> ClaudeRoutineAPI::listConnectedConnectors()
{
    return unsupported<QList<ClaudeConnector>>();
}

} // namespace velmora

#pragma once

#include "core/routines/ClaudeRoutine.h"
#include "core/routines/ClaudeRoutineEvent.h"
#include "core/routines/ClaudeRoutineID.h"
#include "core/routines/ClaudeRoutineRun.h"
#include "core/routines/ClaudeSessionID.h"
#include "services/routines/ClaudeRoutineFailure.h"

#include <QFuture>
#include <QList>

#include <variant>

namespace velmora {

// The routine API names these; this build sends no request that carries or returns them.
struct ClaudeRoutineCreateRequest
{
};
struct ClaudeEnvironment
{
};
struct ClaudeConnector
{
};

/**
 * The vendor's routine API as the routine store sees it. Every operation returns at once; its future is
 * fulfilled off the main thread and continued on it by the caller (`QFuture::then` with a context object).
 * Only `getRunEvents` is sent in this build; the others finish at once with an `Unsupported` failure.
 */
class ClaudeRoutineAPI
{
public:
    virtual ~ClaudeRoutineAPI() = default;

    virtual QFuture<ClaudeRoutineResult<QList<ClaudeRoutine>>> listAllRoutines();
    virtual QFuture<ClaudeRoutineResult<ClaudeRoutine>> getRoutine(const ClaudeRoutineID& id);
    virtual QFuture<ClaudeRoutineResult<QList<ClaudeRoutineRun>>> listRuns(const ClaudeRoutineID& routineID, int limit);
    /** Every event of the session, ascending by sequence number. */
    virtual QFuture<ClaudeRoutineResult<QList<ClaudeRoutineEvent>>> getRunEvents(const ClaudeSessionID& sessionID) = 0;
    virtual QFuture<ClaudeRoutineResult<ClaudeRoutine>> createRoutine(const ClaudeRoutineCreateRequest& request);
    virtual QFuture<ClaudeRoutineResult<std::monostate>> setEnabled(bool enabled, const ClaudeRoutineID& routineID);
    virtual QFuture<ClaudeRoutineResult<std::monostate>> runNow(const ClaudeRoutineID& routineID);
    virtual QFuture<ClaudeRoutineResult<QList<ClaudeEnvironment>>> listEnvironments();
    virtual QFuture<ClaudeRoutineResult<QList<ClaudeConnector>>> listConnectedConnectors();
};

} // namespace velmora

#pragma once

#include "core/model/ExecutionLog.h"
#include "core/model/RunOutputTail.h"
#include "services/shell/Outcome.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace velmora {

class RunHistoryStore;

/**
 * The two run-history reads the detail sheets make. Each starts a read and returns at once; `done` runs
 * later on the main thread with the outcome, and never once `context` is gone. Production reads through
 * the run history store's workers; tests hold the answers and deliver them in any order.
 */
struct RunReader
{
    template <typename T>
    using Done = std::function<void(const Outcome<T>&)>;

    /** One job's newest runs first, at most `limit`, without output. */
    std::function<void(const QString& jobId, qint64 limit, QObject* context, Done<QList<ExecutionLog>> done)> runsOfJob;
    /** One run with both outputs, or nothing when it is gone. */
    std::function<void(const QString& runId, QObject* context, Done<std::optional<ExecutionLog>> done)> runLog;
    /**
     * The last `maxBytes` of each output of one run, or nothing when it is gone: shown while a long output is
     * read whole. Optional; without it a sheet waits for the whole record.
     */
    std::function<void(const QString& runId, qint64 maxBytes, QObject* context,
                       Done<std::optional<RunOutputTail>> done)>
        runTail;

    /** Reads through `store`, which must outlive every sheet using the reader. */
    static RunReader from(RunHistoryStore& store);
};

} // namespace velmora

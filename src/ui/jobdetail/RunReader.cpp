#include "ui/jobdetail/RunReader.h"

#include "services/jobs/RunHistoryStore.h"

namespace velmora {

RunReader RunReader::from(RunHistoryStore& store)
{
    // The sheets keep their own order of requests, so the store's newest-wins is not used here.
    return RunReader{
        .runsOfJob = [&store](const QString& jobId, qint64 limit, QObject* context, Done<QList<ExecutionLog>> done) {
            store.runsOfJob(jobId, limit, context, nullptr, std::move(done));
        },
        .runLog = [&store](const QString& runId, QObject* context, Done<std::optional<ExecutionLog>> done) {
            store.runLog(runId, context, nullptr, std::move(done));
        },
        .runTail = [&store](const QString& runId, qint64 maxBytes, QObject* context,
                            Done<std::optional<RunOutputTail>> done) {
            store.runTail(runId, maxBytes, context, std::move(done));
        },
    };
}

} // namespace velmora

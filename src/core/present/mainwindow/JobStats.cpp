/*
 * Condenses one job's runs in two independent passes: durations from the newest few, the outcome
 * from the whole history.
 */
#include "core/present/mainwindow/JobStats.h"

#include "core/text/VelmoraFormat.h"

#include <algorithm>
#include <numeric>

namespace velmora {

JobStats JobStats::from(const QList<RunSummary>& logs)
{
    JobStats stats;
    // With 11 runs the loop starts at index 3; with 5 the maximum keeps it at 0.
    for (qsizetype i = std::max<qsizetype>(0, logs.size() - seriesRuns); i < logs.size(); ++i) {
        const RunSummary& log = logs[i];
        if (log.finishedAt) {
            // A clock set back during a run would give a negative length, which counts as 0.
            stats.durationSeries.append(std::max(0.0, log.startedAt.msecsTo(*log.finishedAt) / 1000.0));
        }
    }
    if (stats.durationSeries.isEmpty()) {
        stats.avgDurationLabel = QStringLiteral("—");
    } else {
        const double sum = std::accumulate(stats.durationSeries.cbegin(), stats.durationSeries.cend(), 0.0);
        stats.avgDurationLabel = VelmoraFormat::duration(sum / static_cast<double>(stats.durationSeries.size()));
    }
    // Runs without an exit code are skipped, so a run still going keeps the previous outcome
    // visible.
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        if (it->exitCode) {
            stats.lastOutcome = *it->exitCode == 0 ? LastOutcome::Success : LastOutcome::Failure;
            stats.lastExitCode = it->exitCode;
            stats.lastFinishedAt = it->finishedAt.value_or(it->startedAt);
            break;
        }
    }
    return stats;
}

} // namespace velmora

#pragma once

#include "core/model/RunSummary.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

/** A summary of one job's runs for its row and status dot. */
struct JobStats
{
    enum class LastOutcome { Success, Failure, Unknown };

    /** How many of the newest runs the duration series looks at. */
    static constexpr qsizetype seriesRuns = 8;

    /** Seconds of the finished runs among the newest eight, oldest first, none negative. */
    QList<double> durationSeries;
    /** The mean of the series as a duration text, or "—" without one. */
    QString avgDurationLabel;
    /** Of the newest run that has an exit code, over all runs. */
    LastOutcome lastOutcome = LastOutcome::Unknown;
    std::optional<qint64> lastExitCode;
    /** That run's finish time, else its start time. */
    std::optional<QDateTime> lastFinishedAt;

    /** `logs` are one job's runs, oldest first. */
    static JobStats from(const QList<RunSummary>& logs);

    bool operator==(const JobStats&) const = default;
};

} // namespace velmora

/*
 * Sorts a job's runs into calendar-day buckets, then reads a cell's tone and tooltip from the
 * counts alone. A run with an exit code counts as completed, and also as failed when the code is
 * not zero; one without counts as running. Total therefore equals completed plus running, which
 * the tone choice relies on.
 */
#include "core/present/charts/Heatmap14Model.h"

#include "core/present/charts/HeatmapCalendar.h"

namespace velmora {

QList<Heatmap14Model::DayBucket> Heatmap14Model::dayBuckets(const QList<ExecutionLog>& logs, const QDateTime& now,
                                                            const QTimeZone& zone)
{
    const QList<QDate> days = HeatmapCalendar::days(now, zone);
    QList<DayBucket> buckets;
    buckets.reserve(days.size());
    for (int i = 0; i < days.size(); ++i) {
        buckets.append(DayBucket{.id = i, .day = days[i], .total = 0, .completed = 0, .failed = 0, .running = 0});
    }
    for (const ExecutionLog& run : logs) {
        // The index counts from the first day, so it matches the bucket's position and id.
        const std::optional<int> index = HeatmapCalendar::dayIndex(days.first(), run.startedAt, zone);
        if (!index) {
            continue;
        }
        DayBucket& bucket = buckets[*index];
        ++bucket.total;
        if (!run.exitCode) {
            ++bucket.running;
            continue;
        }
        ++bucket.completed;
        if (*run.exitCode != 0) {
            ++bucket.failed;
        }
    }
    return buckets;
}

// Finished runs outrank running ones: of three completed, no failures is Success, one is Warn and
// three is Danger, whatever is still running.
Heatmap14Model::Tone Heatmap14Model::tone(const DayBucket& bucket, bool jobActive)
{
    if (bucket.total == 0) {
        return jobActive ? Tone::Empty : Tone::EmptyInactive;
    }
    if (bucket.completed > 0) {
        if (bucket.failed == 0) {
            return Tone::Success;
        }
        return bucket.failed == bucket.completed ? Tone::Danger : Tone::Warn;
    }
    // Buckets from `dayBuckets` never reach Muted, since a run that has not completed was counted
    // as running.
    return bucket.running > 0 ? Tone::Running : Tone::Muted;
}

QString Heatmap14Model::tooltip(const DayBucket& bucket)
{
    QString text = HeatmapCalendar::dayLabel(bucket.day);
    if (bucket.total == 0) {
        return text + QStringLiteral(" · no runs");
    }
    text += QStringLiteral(" · ") + englishRunCount(bucket.total);
    if (bucket.failed != 0) {
        text += QStringLiteral(", ") + QString::number(bucket.failed) + QStringLiteral(" failed");
    }
    if (bucket.running != 0) {
        text += QStringLiteral(", ") + QString::number(bucket.running) + QStringLiteral(" running");
    }
    return text;
}

// Also used by the run-date heatmap's tooltip.
QString englishRunCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" run") : QStringLiteral(" runs"));
}

} // namespace velmora

/*
 * Counts runs per calendar day from one of two sources, then chooses a cell's tone and tooltip
 * from the count and the worst outcome. Detailed runs fill both the count and the outcomes, while
 * bare dates fill only the count. The day window and the placing of moments are shared with the
 * other fourteen-day heatmap, so both agree on day boundaries.
 */
#include "core/present/charts/RunDateHeatmap14Model.h"

#include "core/present/charts/Heatmap14Model.h"
#include "core/present/charts/HeatmapCalendar.h"

namespace velmora {

QList<RunDateHeatmap14Model::DayBucket> RunDateHeatmap14Model::dayBuckets(const QList<QDateTime>& dates,
                                                                          const QList<CodexAutomationRun>& runs,
                                                                          const QDateTime& now,
                                                                          const QTimeZone& zone)
{
    const QList<QDate> days = HeatmapCalendar::days(now, zone);
    QList<DayBucket> buckets;
    buckets.reserve(days.size());
    for (int i = 0; i < days.size(); ++i) {
        buckets.append(DayBucket{.id = i, .day = days[i], .count = 0, .outcomes = {}});
    }
    // The sources are never added together, which would count a run present in both twice. A
    // single detailed run is enough to ignore the dates, even if it falls outside the window.
    if (!runs.isEmpty()) {
        for (const CodexAutomationRun& run : runs) {
            // Tests whether there is an index, not its value, so cell 0 is accepted.
            if (const auto index = HeatmapCalendar::dayIndex(days.first(), run.date, zone)) {
                ++buckets[*index].count;
                buckets[*index].outcomes.append(run.outcome);
            }
        }
        return buckets;
    }
    for (const QDateTime& date : dates) {
        if (const auto index = HeatmapCalendar::dayIndex(days.first(), date, zone)) {
            // Outcomes stay empty here, as a date says nothing about how the run ended.
            ++buckets[*index].count;
        }
    }
    return buckets;
}

RunDateHeatmap14Model::Tone RunDateHeatmap14Model::tone(const DayBucket& bucket)
{
    if (bucket.count == 0) {
        return Tone::Empty;
    }
    const auto worst = bucket.worstOutcome();
    // Runs without a worst outcome look the same as successful ones.
    if (!worst) {
        return Tone::Active;
    }
    switch (*worst) {
    case CodexAutomationRunOutcome::Success:
        return Tone::Active;
    case CodexAutomationRunOutcome::PendingReview:
        return Tone::PendingReview;
    case CodexAutomationRunOutcome::Failure:
        return Tone::Failure;
    case CodexAutomationRunOutcome::Unknown:
        return Tone::Unknown;
    }
    // Reached only by a value outside the cases above, which is shown as Unknown.
    return Tone::Unknown;
}

QString RunDateHeatmap14Model::tooltip(const DayBucket& bucket)
{
    QString text = HeatmapCalendar::dayLabel(bucket.day);
    if (bucket.count == 0) {
        return text + QStringLiteral(" · no runs");
    }
    text += QStringLiteral(" · ") + englishRunCount(bucket.count);
    // Only the worst outcome is named, next to the count of all runs that day, so the label need
    // not apply to each of them.
    if (const auto worst = bucket.worstOutcome()) {
        text += QStringLiteral(" · ") + label(*worst);
    }
    return text;
}

} // namespace velmora

/*
 * Turns a pointer position over the schedule matrix into a selection and describes that selection
 * as highlighting, tooltip text and footer. gridSelection and axisSelection produce the selection
 * from coordinates; the other methods take it, or the bucket and status it names, together with
 * the metrics. namedBucket guards the step from index to bucket, so a selection made before the
 * buckets changed does not read past the list. Nothing is stored here: the caller holds the
 * selection between calls.
 */
#include "core/present/dashboard/ScheduleHover.h"

#include "core/present/dashboard/ScheduleMatrixGeometry.h"
#include "core/text/VelmoraFormat.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

using Geometry = ScheduleMatrixGeometry;

QString ScheduleHover::Entry::tooltip() const
{
    return jobName + u" · "_s + detail;
}

int ScheduleHover::column(double ratio, int bucketCount)
{
    // Zero, negative and NaN ratios land in the first column, and ratios of 1 or more stay just
    // below 1 so they land in the last. With 72 buckets, 0.5 gives column 36 and 1.0 gives
    // floor(71.99) = 71.
    const double r = ratio <= 0 || std::isnan(ratio) ? 0.0 : std::min(ratio, 0.999999);
    return std::min(bucketCount - 1, static_cast<int>(std::floor(bucketCount * r)));
}

std::optional<ScheduleSelection> ScheduleHover::gridSelection(const QPointF& point, const QSizeF& size,
                                                              int bucketCount)
{
    if (bucketCount <= 0) {
        return std::nullopt;
    }
    const double y = point.y() - Geometry::padding;
    // Tested before the division, because the cast truncates toward zero and would put a point in
    // the top padding into row 0. The empty selection returned here clears the state, unlike the
    // absent one above.
    if (y < 0) {
        return ScheduleSelection{};
    }
    const int row = static_cast<int>(y / Geometry::rowPitch);
    // Below the second row or in the gap between rows nothing is selected. A point at y 45 is 35
    // into row 0, past its height of 32, so it is in the gap; y 60 is 10 into row 1 and selects
    // the failed row.
    if (row > 1 || y - Geometry::rowPitch * row > Geometry::rowHeight) {
        return ScheduleSelection{};
    }
    const RunStatusColumn status = row == 0 ? RunStatusColumn::Success : RunStatusColumn::Failed;
    // Over the row label the whole row is selected, with no bucket.
    if (point.x() < Geometry::cellsLeft) {
        return ScheduleSelection{std::nullopt, status};
    }
    // The span is kept at 1 or more so a very narrow grid cannot divide by zero. At width 797.5
    // the span is 720, so x 427.5 lies 360 into the cells and picks column 36 of 72. Points in the
    // right padding fall to the last column.
    const double span = std::max(size.width() - Geometry::horizontalInsets, 1.0);
    return ScheduleSelection{column((point.x() - Geometry::cellsLeft) / span, bucketCount), status};
}

std::optional<ScheduleSelection> ScheduleHover::axisSelection(double x, double width, int bucketCount)
{
    if (bucketCount <= 0) {
        return std::nullopt;
    }
    // A width of 1 or less counts as 1, which avoids a division by zero; column then clamps the
    // result.
    const double ratio = width > 1 ? x / width : x;
    return ScheduleSelection{column(ratio, bucketCount), std::nullopt};
}

bool ScheduleHover::isFocused(const ScheduleSelection& selection, int bucketIndex, RunStatusColumn status)
{
    if (selection.isEmpty()) {
        return false;
    }
    // An unset part matches everything: a selection of bucket 5 alone focuses both cells of that
    // column, and a status alone focuses its whole row.
    return (!selection.bucket || *selection.bucket == bucketIndex) && (!selection.status || *selection.status == status);
}

bool ScheduleHover::isDimmed(const ScheduleSelection& selection, int bucketIndex, RunStatusColumn status)
{
    // With an empty selection a cell is neither focused nor dimmed, so the two are not simple
    // opposites.
    return !selection.isEmpty() && !isFocused(selection, bucketIndex, status);
}

const DashboardMetrics::RunBucket* ScheduleHover::namedBucket(const ScheduleSelection& selection,
                                                              const QList<DashboardMetrics::RunBucket>& buckets)
{
    if (!selection.bucket || *selection.bucket < 0 || *selection.bucket >= buckets.size()) {
        return nullptr;
    }
    return &buckets.at(*selection.bucket);
}

QString ScheduleHover::help(const ScheduleSelection& selection, const DashboardMetrics& metrics)
{
    const QTimeZone& zone = metrics.timeZone;
    const DashboardMetrics::RunBucket* bucket = namedBucket(selection, metrics.runBuckets);
    // From the most specific to the least: cell, column, then row or nothing. A bucket index out
    // of range counts as no bucket, so its status alone decides the text.
    if (bucket && selection.status) {
        return cellHelp(*bucket, *selection.status, zone);
    }
    if (bucket) {
        return VelmoraFormat::hourMinute(bucket->start, zone) + u"〜"_s + VelmoraFormat::hourMinute(bucket->end(), zone) +
               u" · "_s + QString::number(bucket->total()) + u"回実行"_s;
    }
    if (!selection.status) {
        return u"20分ごとの実行状態"_s;
    }
    return label(*selection.status) + u"した実行"_s;
}

QString ScheduleHover::cellHelp(const DashboardMetrics::RunBucket& bucket, RunStatusColumn status,
                                const QTimeZone& zone)
{
    return VelmoraFormat::hourMinute(bucket.start, zone) + u"〜"_s + VelmoraFormat::hourMinute(bucket.end(), zone) +
           u" · "_s +
           label(status) + u" "_s + QString::number(bucket.count(status)) + u"回"_s;
}

QString ScheduleHover::title(const DashboardMetrics::RunBucket* bucket, std::optional<RunStatusColumn> status,
                             const QTimeZone& zone)
{
    const QString suffix = status ? u" · "_s + label(*status) : QString();
    if (!bucket) {
        return u"過去24時間"_s + suffix;
    }
    return VelmoraFormat::hourMinute(bucket->start, zone) + u"–"_s + VelmoraFormat::hourMinute(bucket->end(), zone) +
           suffix;
}

QList<const RunSummary*> ScheduleHover::matchingRuns(const DashboardMetrics::RunBucket* bucket,
                                                       std::optional<RunStatusColumn> status,
                                                       const DashboardMetrics& metrics)
{
    QList<const RunSummary*> runs;
    for (const RunSummary* log : metrics.runs24h) {
        // The end is exclusive, so a run started exactly on a boundary belongs to the later bucket
        // and is not listed in both.
        if (bucket && !(bucket->start <= log->startedAt && log->startedAt < bucket->end())) {
            continue;
        }
        if (status && runStatus(*log) != *status) {
            continue;
        }
        runs.append(log);
    }
    // Stable, so runs with the same start time keep their order in the metrics.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const RunSummary* a, const RunSummary* b) { return a->startedAt > b->startedAt; });
    return runs;
}

ScheduleHover::Entry ScheduleHover::entry(const RunSummary& log, const DashboardMetrics& metrics)
{
    Entry entry;
    entry.id = log.id.toString();
    // The run's job may no longer be known; the entry then has no job and shows a placeholder
    // name.
    const CronJob* job = metrics.job(log.jobId);
    if (job) {
        entry.job = *job;
    }
    entry.jobName = job ? job->name : u"不明"_s;
    const RunStatusColumn status = runStatus(log);
    switch (status) {
    case RunStatusColumn::Running:
        entry.detail = u"実行中"_s;
        break;
    case RunStatusColumn::Success:
        entry.detail = u"成功"_s;
        break;
    case RunStatusColumn::Failed:
        // Reading the code is valid here because runStatus gives Failed only when one is present.
        entry.detail = u"終了コード "_s + QString::number(*log.exitCode);
        break;
    }
    entry.color = {color(status)};
    return entry;
}

QList<ScheduleHover::Entry> ScheduleHover::entries(const DashboardMetrics::RunBucket* bucket,
                                                   std::optional<RunStatusColumn> status,
                                                   const DashboardMetrics& metrics)
{
    QList<Entry> result;
    for (const RunSummary* log : matchingRuns(bucket, status, metrics)) {
        result.append(entry(*log, metrics));
    }
    return result;
}

std::optional<ScheduleHover::Footer> ScheduleHover::footer(const ScheduleSelection& selection,
                                                           const DashboardMetrics& metrics)
{
    const DashboardMetrics::RunBucket* bucket = namedBucket(selection, metrics.runBuckets);
    if (!bucket && !selection.status) {
        return std::nullopt;
    }
    Footer footer;
    footer.title = title(bucket, selection.status, metrics.timeZone);
    // Without a status the bucket is certainly set, since the early return above covers the case
    // where both are absent. A column shows only its counts and lists no runs.
    if (!selection.status) {
        for (RunStatusColumn status : matrixRunStatusColumns()) {
            footer.columnCounts.append({status, label(status) + u" "_s + QString::number(bucket->count(status)) +
                                                    u"回"_s});
        }
        return footer;
    }
    const QList<const RunSummary*> runs = matchingRuns(bucket, selection.status, metrics);
    if (runs.isEmpty()) {
        footer.emptyText = label(*selection.status) + u"した実行はありません"_s;
        return footer;
    }
    for (qsizetype i = 0; i < std::min(runs.size(), footerEntries); ++i) {
        footer.entries.append(entry(*runs.at(i), metrics));
    }
    // Counts the runs left out of the list: 7 matches show 4 entries and "ほか3件".
    if (runs.size() > footerEntries) {
        footer.moreText = u"ほか"_s + QString::number(runs.size() - footerEntries) + u"件"_s;
    }
    return footer;
}

} // namespace velmora

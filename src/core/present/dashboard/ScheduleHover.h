#pragma once

#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/RunStatusColumn.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace velmora {

/** What the pointer has selected in the schedule matrix: a cell, a row, a column or nothing. */
struct ScheduleSelection
{
    std::optional<int> bucket;
    std::optional<RunStatusColumn> status;

    bool isEmpty() const { return !bucket && !status; }
    bool operator==(const ScheduleSelection&) const = default;
};

/**
 * The schedule matrix under the pointer: the mapping of pointer positions to a selection, the focus and
 * dimming of cells, the tooltip and the footer that describe the selection.
 */
class ScheduleHover
{
public:
    /** One run listed in the hover footer. */
    struct Entry
    {
        QString id;
        std::optional<CronJob> job;
        QString jobName;
        /** "実行中", "成功" or "終了コード n". */
        QString detail;
        ThemeTint color;

        QString tooltip() const;
        bool operator==(const Entry&) const = default;
    };

    /** The footer while something is selected. */
    struct Footer
    {
        QString title;
        /** A column: "成功 n回" and "失敗 n回" with their colours; empty otherwise. */
        QList<std::pair<RunStatusColumn, QString>> columnCounts;
        /** A row or cell: the newest four runs. */
        QList<Entry> entries;
        /** "ほかn件" when more than four runs match. */
        std::optional<QString> moreText;
        /** "<label>した実行はありません" when none match. */
        std::optional<QString> emptyText;
        bool operator==(const Footer&) const = default;
    };

    static constexpr qsizetype footerEntries = 4;

    /** The selection under a point of the grid layer of `size`; nothing (leave the state) without buckets. */
    static std::optional<ScheduleSelection> gridSelection(const QPointF& point, const QSizeF& size, int bucketCount);
    /** The column under `x` of the axis layer; nothing without buckets. */
    static std::optional<ScheduleSelection> axisSelection(double x, double width, int bucketCount);

    static bool isFocused(const ScheduleSelection& selection, int bucketIndex, RunStatusColumn status);
    static bool isDimmed(const ScheduleSelection& selection, int bucketIndex, RunStatusColumn status);

    /** The bucket the selection names, or null for an absent or out-of-range index. */
    static const DashboardMetrics::RunBucket* namedBucket(const ScheduleSelection& selection,
                                                          const QList<DashboardMetrics::RunBucket>& buckets);
    /** The grid's tooltip for the selection. */
    static QString help(const ScheduleSelection& selection, const DashboardMetrics& metrics);
    /** "09:00〜09:20 · 成功 3回" */
    static QString cellHelp(const DashboardMetrics::RunBucket& bucket, RunStatusColumn status, const QTimeZone& zone);
    /** "09:00–09:20 · 失敗", or "過去24時間" with the same suffix without a bucket. */
    static QString title(const DashboardMetrics::RunBucket* bucket, std::optional<RunStatusColumn> status,
                         const QTimeZone& zone);
    /** The runs of the last 24 hours in the bucket (all without one) and of the state, newest first. */
    static QList<Entry> entries(const DashboardMetrics::RunBucket* bucket, std::optional<RunStatusColumn> status,
                                const DashboardMetrics& metrics);
    /** Nothing while the selection is empty: the footer shows its idle labels then. */
    static std::optional<Footer> footer(const ScheduleSelection& selection, const DashboardMetrics& metrics);

private:
    static int column(double ratio, int bucketCount);
    static QList<const RunSummary*> matchingRuns(const DashboardMetrics::RunBucket* bucket,
                                                   std::optional<RunStatusColumn> status,
                                                   const DashboardMetrics& metrics);
    static Entry entry(const RunSummary& log, const DashboardMetrics& metrics);
};

} // namespace velmora

#pragma once

#include "core/present/dashboard/DashboardData.h"
#include "core/present/dashboard/DashboardMetrics.h"
#include "core/present/dashboard/DashboardSchedule.h"
#include "core/present/theme/ThemeTint.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

/** The schedule overview panel's figures: totals, shares, the matrix scale, the axis and the figure pills. */
class ScheduleOverview
{
public:
    /** One entry of the summary column. */
    struct Summary
    {
        RunStatusColumn status = RunStatusColumn::Success;
        int count = 0;
        QString share;
        bool operator==(const Summary&) const = default;
    };

    struct Pill
    {
        QString label;
        QString value;
        bool operator==(const Pill&) const = default;
    };

    struct Figures
    {
        int totalRuns = 0;
        int successfulRuns = 0;
        int failedRuns = 0;
        qsizetype dueNext24h = 0;
        QString nextRunText;
        /** Success, then failed, over the buckets; running runs are not shown. */
        QList<Summary> summary;
        /** The largest success or failed count of any bucket, at least 1. */
        int maxValue = 1;
        QStringList axisLabels;
        /** 実行回数, 成功率, 失敗回数, 24時間以内, 次回実行. */
        QList<Pill> pills;
    };

    static Figures figures(const DashboardData& data, const DashboardMetrics& metrics,
                           const QList<DashboardSchedule::ScheduleEntry>& entries);
    /** x × 100 rounded half away from zero: 0.125 gives "13%". */
    static QString formatPercent(double fraction);
    /** First start, +6 h, +12 h, +18 h and the end of the last bucket as "HH:mm"; none without buckets. */
    static QStringList axisLabels(const QList<DashboardMetrics::RunBucket>& buckets, const QTimeZone& zone);
    /** The bar of a cell: none (0) below 1, else max(value × 29 ÷ maxValue, 7). */
    static double barHeight(int value, int maxValue);
    static QString headerPillText(bool inspecting);
    static ThemeColor headerPillColor(bool inspecting);
    /** "24時間前" … "現在" */
    static QStringList idleFooterLabels();
};

} // namespace velmora

/*
 * Turns computed duration figures into clickable rows and keeps copies of what it last built, so
 * an unchanged update costs a comparison instead of new widgets.
 */
#pragma once

#include "core/present/dashboard/DashboardDurations.h"
#include "ui/dashboard/DashboardCardFrame.h"

#include <functional>

namespace velmora {

/** "実行時間の異常 · 14日間": page-wide percentiles, slow jobs and the longest p95 as bars. */
class DurationAnomalyCardView : public DashboardCardFrame
{
    Q_OBJECT

public:
    explicit DurationAnomalyCardView(QWidget* parent = nullptr);

    void setContent(const DashboardDurations::Card& card, std::function<void(const CronJob&)> onOpenJob);

private:
    QWidget* slowRow(const DashboardDurations::JobStats& stats);
    QWidget* longestRow(const DashboardDurations::JobStats& stats, double maxP95);
    void connectOpen(QWidget* button, const CronJob& job);

    QList<DashboardDurations::JobStats> m_slow;
    QList<DashboardDurations::JobStats> m_longest;
    QStringList m_pills;
    bool m_hasContent = false;
    // Replaced by every `setContent`, even one that rebuilds nothing; when empty, clicks do
    // nothing.
    std::function<void(const CronJob&)> m_onOpenJob;
};

} // namespace velmora

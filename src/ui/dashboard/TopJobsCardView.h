#pragma once

#include "core/present/dashboard/DashboardTopJobs.h"
#include "ui/dashboard/DashboardCardFrame.h"

#include <functional>

namespace velmora {

/** "実行回数の多いジョブ": the busiest jobs of seven days as bars against the busiest; rows open their job. */
class TopJobsCardView : public DashboardCardFrame
{
    Q_OBJECT

public:
    explicit TopJobsCardView(QWidget* parent = nullptr);

    void setContent(const DashboardTopJobs::Card& card, std::function<void(const CronJob&)> onOpenJob);

private:
    QWidget* row(const DashboardTopJobs::Entry& entry, int maxRuns);

    QList<DashboardTopJobs::Entry> m_entries;
    int m_maxRuns = 0;
    std::function<void(const CronJob&)> m_onOpenJob;
};

} // namespace velmora

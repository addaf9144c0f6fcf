#pragma once

#include "core/present/dashboard/DashboardAttention.h"
#include "ui/dashboard/DashboardCardFrame.h"

#include <functional>

namespace velmora {

/** "要確認": jobs running, stalled, failed or slow, then the newest failed runs; every row opens its job. */
class AttentionCardView : public DashboardCardFrame
{
    Q_OBJECT

public:
    explicit AttentionCardView(QWidget* parent = nullptr);

    void setContent(const DashboardAttention::Card& card, std::function<void(const CronJob&)> onOpenJob);
    const DashboardAttention::Card& content() const { return m_content; }

private:
    QWidget* attentionRow(const DashboardAttention::Entry& entry);
    QWidget* recentRow(const DashboardAttention::RecentRow& row);
    QWidget* subheader(qsizetype count);
    void openJob(const CronJob& job) const;

    DashboardAttention::Card m_content;
    bool m_hasContent = false;
    std::function<void(const CronJob&)> m_onOpenJob;
};

} // namespace velmora

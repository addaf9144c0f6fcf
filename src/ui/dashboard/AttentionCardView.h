#pragma once

#include "core/present/dashboard/DashboardAttention.h"
#include "ui/dashboard/DashboardCardFrame.h"

#include <functional>

namespace velmora {

class DashboardDot;
class DashboardLabel;
class VelmoraBadge;

/** "要確認": jobs running, stalled, failed or slow, then the newest failed runs; every row opens its job. */
class AttentionCardView : public DashboardCardFrame
{
    Q_OBJECT

public:
    explicit AttentionCardView(QWidget* parent = nullptr);

    void setContent(const DashboardAttention::Card& card, std::function<void(const CronJob&)> onOpenJob);
    const DashboardAttention::Card& content() const { return m_content; }

private:
    struct EntryViews
    {
        QWidget* button = nullptr;
        DashboardLabel* icon = nullptr;
        DashboardLabel* title = nullptr;
        DashboardLabel* detail = nullptr;
        DashboardLabel* metric = nullptr;
    };
    struct RecentViews
    {
        QWidget* button = nullptr;
        DashboardDot* dot = nullptr;
        DashboardLabel* name = nullptr;
        VelmoraBadge* trigger = nullptr;
        DashboardLabel* outcome = nullptr;
        DashboardLabel* duration = nullptr;
        DashboardLabel* age = nullptr;
    };

    /** Whether `card` fits the rows built for the card shown: then only their texts and colours change. */
    bool fitsShownRows(const DashboardAttention::Card& card) const;
    void rebuild(const DashboardAttention::Card& card);
    QWidget* attentionRow(qsizetype index);
    QWidget* recentRow(qsizetype index);
    QWidget* subheader();
    static void fill(const EntryViews& views, const DashboardAttention::Entry& entry);
    static void fill(const RecentViews& views, const DashboardAttention::RecentRow& recent);
    void openJob(const CronJob& job) const;

    DashboardAttention::Card m_content;
    bool m_hasContent = false;
    std::function<void(const CronJob&)> m_onOpenJob;
    // The rows shown, kept so that a card of the same shape (the relative times move every minute) updates
    // them in place instead of building them again: a rebuild takes most of a dashboard refresh.
    QList<EntryViews> m_entryViews;
    QList<RecentViews> m_recentViews;
    DashboardLabel* m_failureCount = nullptr;
};

} // namespace velmora

/*
 * Shows a card of job rows, with the run count, a bar scaled against the card's maximum and the
 * failure text in each. setContent compares the new data with what is on show and rebuilds the
 * body only when it differs. A click on a row passes its job to the callback given last.
 */
#include "ui/dashboard/TopJobsCardView.h"

#include "ui/dashboard/DashboardBar.h"
#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/dashboard/DashboardRowButton.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

TopJobsCardView::TopJobsCardView(QWidget* parent)
    : DashboardCardFrame(u"list.number"_s, u"実行回数の多いジョブ"_s, 250, true, parent)
{
    setObjectName(u"topJobsCard"_s);
    header()->setPill(u"7日間"_s, ThemeColor::TextSecondary);
    // No real maximum is expected to be -1, so the first setContent differs even for an empty card
    // with maximum 0, and the empty message gets built.
    m_maxRuns = -1;
}

void TopJobsCardView::setContent(const DashboardTopJobs::Card& card, std::function<void(const CronJob&)> onOpenJob)
{
    // Replaced before the early return: rows that stay on screen read m_onOpenJob when clicked, so
    // they use the new callback at once.
    m_onOpenJob = std::move(onOpenJob);
    if (card.entries == m_entries && card.maxRuns == m_maxRuns) {
        return;
    }
    m_entries = card.entries;
    m_maxRuns = card.maxRuns;
    clearBody();
    if (card.entries.isEmpty()) {
        body()->addWidget(makeEmptyRow(u"過去7日間の実行はありません。"_s));
        return;
    }
    body()->setSpacing(10);
    for (const auto& entry : card.entries) {
        body()->addWidget(row(entry, card.maxRuns));
    }
}

// Builds the row as a button with two lines inside it: name and run count above, bar and failure
// text below. The name and the bar take the stretch, so the texts on the right keep their own
// width.
QWidget* TopJobsCardView::row(const DashboardTopJobs::Entry& entry, int maxRuns)
{
    auto* button = new DashboardRowButton();
    button->setObjectName(u"topJobRowButton"_s);
    button->setToolTip(entry.tooltip());
    button->setAccessibleName(entry.job.name + u", "_s + entry.runsText() + u", "_s + entry.failText());
    auto* column = new QVBoxLayout(button);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    auto* name = new DashboardLabel(VelmoraTheme::ui(14, FontWeight::Medium), {ThemeColor::TextPrimary},
                                    entry.job.name, button);
    name->setObjectName(u"jobNameLabel"_s);
    name->setSymbol(DashboardTopJobs::symbol(entry.job.jobType), 12, FontWeight::Medium, {ThemeColor::TextTertiary},
                    8);
    name->setElidable(true);
    first->addWidget(name, 1);
    auto* runs = new DashboardLabel(VelmoraTheme::ui(13, FontWeight::Medium), {ThemeColor::TextPrimary},
                                    entry.runsText(), button);
    runs->setObjectName(u"runsLabel"_s);
    first->addWidget(runs);
    column->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(12);
    auto* bar = new DashboardBar(button);
    bar->setObjectName(u"runsBar"_s);
    // With 30 runs and a maximum of 120, the bar is given 30 of 120, a quarter.
    bar->setValue(entry.runs, maxRuns, ThemeColor::ChartAccent);
    second->addWidget(bar, 1, Qt::AlignVCenter);
    auto* fails = new DashboardLabel(VelmoraTheme::ui(12), entry.failColor(), entry.failText(), button);
    fails->setObjectName(u"failLabel"_s);
    second->addWidget(fails);
    column->addLayout(second);

    // Copied because the click comes long after the entry reference has gone.
    const CronJob job = entry.job;
    connect(button, &QAbstractButton::clicked, this, [this, job] {
        if (m_onOpenJob) {
            m_onOpenJob(job);
        }
    });
    return button;
}

} // namespace velmora

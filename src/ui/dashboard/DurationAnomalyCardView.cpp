/*
 * Fills a dashboard card with percentile pills, the slow jobs and the jobs with the longest p95.
 * `setContent` compares the incoming texts and rows with those it last built, and a difference
 * clears the body and builds every widget anew. Both kinds of row are buttons wired through
 * `connectOpen`, which ties a click to the job of that row and to the callback stored last.
 */
#include "ui/dashboard/DurationAnomalyCardView.h"

#include "ui/dashboard/DashboardBar.h"
#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/dashboard/DashboardMetricPill.h"
#include "ui/dashboard/DashboardRowButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "core/text/VelmoraFormat.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

DurationAnomalyCardView::DurationAnomalyCardView(QWidget* parent)
    : DashboardCardFrame(u"speedometer"_s, u"実行時間の異常 · 14日間"_s, 250, true, parent)
{
    setObjectName(u"durationAnomalyCard"_s);
}

// `button` must really be a QAbstractButton, since the cast is unchecked. The job is captured by
// value because the row outlives the card data it was built from, while the callback is read from
// the member at click time.
void DurationAnomalyCardView::connectOpen(QWidget* button, const CronJob& job)
{
    connect(static_cast<QAbstractButton*>(button), &QAbstractButton::clicked, this, [this, job] {
        if (m_onOpenJob) {
            m_onOpenJob(job);
        }
    });
}

void DurationAnomalyCardView::setContent(const DashboardDurations::Card& card,
                                         std::function<void(const CronJob&)> onOpenJob)
{
    // Stored ahead of the comparison below, so rows that stay in place after an unchanged update
    // still call the newest callback.
    m_onOpenJob = std::move(onOpenJob);
    const QStringList pills{card.pillText, card.p50Text, card.p95Text, card.slowCountText};
    if (m_hasContent && pills == m_pills && card.slowRows == m_slow && card.longestRows == m_longest) {
        return;
    }
    m_hasContent = true;
    m_pills = pills;
    m_slow = card.slowRows;
    m_longest = card.longestRows;
    header()->setPill(card.pillText, ThemeColor::TextSecondary);
    clearBody();
    // Without measured jobs the body holds this one line and neither pills nor sections.
    if (card.stats.isEmpty()) {
        body()->addWidget(makeEmptyRow(u"実行時間を計測できた完了済みジョブはまだありません。"_s));
        return;
    }
    body()->setSpacing(12);
    auto* pillsRow = new QWidget();
    pillsRow->setObjectName(u"durationPillsWidget"_s);
    auto* pillsLayout = new QHBoxLayout(pillsRow);
    pillsLayout->setContentsMargins(0, 0, 0, 0);
    pillsLayout->setSpacing(12);
    const std::pair<QString, QString> values[] = {
        {u"P50"_s, card.p50Text}, {u"P95"_s, card.p95Text}, {u"低速"_s, card.slowCountText}};
    // Equal stretch factors let the three pills share the width evenly, whatever the length of
    // their values.
    for (const auto& [label, value] : values) {
        auto* pill = new DashboardMetricPill(label, pillsRow);
        pill->setValue(value);
        pillsLayout->addWidget(pill, 1);
    }
    body()->addWidget(pillsRow);

    // The divider belongs to its section, so an empty list leaves no stray line behind.
    if (!card.slowRows.isEmpty()) {
        body()->addWidget(makeDivider());
        for (const auto& stats : card.slowRows) {
            body()->addWidget(slowRow(stats));
        }
    }
    if (!card.longestRows.isEmpty()) {
        body()->addWidget(makeDivider());
        body()->addWidget(new DashboardLabel(VelmoraTheme::ui(11, FontWeight::Semibold), {ThemeColor::TextTertiary},
                                             u"最長P95"_s));
        for (const auto& stats : card.longestRows) {
            // Each bar gets the same maximum, which makes the rows comparable: with a maximum of
            // 120 s, a p95 of 30 s is drawn as 30 out of 120.
            body()->addWidget(longestRow(stats, card.maxP95));
        }
    }
}

QWidget* DurationAnomalyCardView::slowRow(const DashboardDurations::JobStats& stats)
{
    auto* button = new DashboardRowButton();
    button->setObjectName(u"slowRowButton"_s);
    button->setToolTip(stats.slowTooltip());
    button->setAccessibleName(stats.slowTooltip());
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Labels are created with the button as parent, so its `childEvent` makes them transparent to
    // the mouse and a click on the text reaches the row.
    auto* icon = new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::Warn}, {}, button);
    icon->setSymbol(u"speedometer"_s, 12, FontWeight::Semibold, {ThemeColor::Warn}, 0);
    // A fixed icon width starts the names of all slow rows at the same x.
    icon->setFixedWidth(17);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* name = new DashboardLabel(VelmoraTheme::ui(14, FontWeight::Semibold), {ThemeColor::TextPrimary},
                                    stats.job.name, button);
    name->setElidable(true);
    auto* detail = new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::TextTertiary}, stats.slowDetail(), button);
    detail->setElidable(true);
    texts->addWidget(name);
    texts->addWidget(detail);
    // The texts take the spare width, which keeps the ratio at the right edge; long names and
    // details are elided rather than pushing it out.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* ratio = new DashboardLabel(VelmoraTheme::mono(13, FontWeight::Medium), {ThemeColor::Warn},
                                     stats.ratioText(), button);
    ratio->setObjectName(u"ratioLabel"_s);
    row->addWidget(ratio);
    connectOpen(button, stats.job);
    return button;
}

QWidget* DurationAnomalyCardView::longestRow(const DashboardDurations::JobStats& stats, double maxP95)
{
    auto* button = new DashboardRowButton();
    button->setObjectName(u"longestRowButton"_s);
    button->setToolTip(stats.longestTooltip());
    button->setAccessibleName(stats.longestTooltip());
    auto* column = new QVBoxLayout(button);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto* first = new QHBoxLayout();
    first->setSpacing(12);
    auto* name = new DashboardLabel(VelmoraTheme::ui(14, FontWeight::Medium), {ThemeColor::TextPrimary},
                                    stats.job.name, button);
    name->setElidable(true);
    first->addWidget(name, 1);
    first->addWidget(new DashboardLabel(VelmoraTheme::ui(12.5, FontWeight::Medium), {ThemeColor::TextSecondary},
                                        VelmoraFormat::duration(stats.p95Seconds), button));
    column->addLayout(first);
    auto* bar = new DashboardBar(button);
    bar->setObjectName(u"p95Bar"_s);
    // The scale never drops below one second, so it can't be zero and tiny times don't look long:
    // with a p95 and maximum of 0.4 s the bar gets 0.4 out of 1, not a full one.
    bar->setValue(stats.p95Seconds, std::max(maxP95, 1.0), stats.isSlow() ? ThemeColor::Warn : ThemeColor::Info);
    column->addWidget(bar);
    connectOpen(button, stats.job);
    return button;
}

} // namespace velmora

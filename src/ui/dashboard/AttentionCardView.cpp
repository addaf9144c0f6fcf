#include "ui/dashboard/AttentionCardView.h"

#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardDot.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/dashboard/DashboardRowButton.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

bool sameCard(const DashboardAttention::Card& a, const DashboardAttention::Card& b)
{
    return a.entries == b.entries && a.recentRows == b.recentRows && a.failureCount == b.failureCount &&
           a.allClear == b.allClear && a.pillText == b.pillText;
}

} // namespace

AttentionCardView::AttentionCardView(QWidget* parent)
    : DashboardCardFrame(u"bell.badge"_s, u"要確認"_s, 320, true, parent)
{
    setObjectName(u"attentionCard"_s);
}

void AttentionCardView::setContent(const DashboardAttention::Card& card,
                                   std::function<void(const CronJob&)> onOpenJob)
{
    m_onOpenJob = std::move(onOpenJob);
    if (m_hasContent && sameCard(card, m_content)) {
        return;
    }
    m_content = card;
    m_hasContent = true;
    header()->setPill(card.pillText, card.pillColor.color);
    clearBody();

    if (card.allClear) {
        auto* line = new QWidget();
        line->setObjectName(u"allClearWidget"_s);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 12, 0, 12);
        auto* label = new DashboardLabel(VelmoraTheme::ui(14), {ThemeColor::TextSecondary},
                                         DashboardAttention::allClearText(), line);
        label->setSymbol(u"checkmark.circle.fill"_s, 15.5, FontWeight::Semibold, {ThemeColor::Success}, 10);
        label->setElidable(true);
        row->addWidget(label);
        line->setAccessibleName(DashboardAttention::allClearText());
        body()->addWidget(line);
        return;
    }

    body()->setSpacing(0);
    for (qsizetype i = 0; i < card.entries.size(); ++i) {
        if (i > 0) {
            body()->addWidget(makeDivider());
        }
        body()->addWidget(attentionRow(card.entries.at(i)));
    }
    if (!card.recentRows.isEmpty()) {
        if (!card.entries.isEmpty()) {
            body()->addSpacing(14);
            body()->addWidget(makeDivider());
        }
        if (!card.entries.isEmpty()) {
            body()->addSpacing(14);
        }
        body()->addWidget(subheader(card.failureCount));
        for (qsizetype i = 0; i < card.recentRows.size(); ++i) {
            if (i > 0) {
                body()->addWidget(makeDivider());
            }
            body()->addWidget(recentRow(card.recentRows.at(i)));
        }
    }
}

void AttentionCardView::openJob(const CronJob& job) const
{
    if (m_onOpenJob) {
        m_onOpenJob(job);
    }
}

QWidget* AttentionCardView::attentionRow(const DashboardAttention::Entry& entry)
{
    auto* button = new DashboardRowButton();
    button->setObjectName(u"attentionRowButton"_s);
    button->setToolTip(entry.tooltip());
    button->setAccessibleName(entry.tooltip());
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    auto* icon = new DashboardLabel(VelmoraTheme::ui(13), entry.color, {}, button);
    icon->setSymbol(entry.systemImage, 13, FontWeight::Semibold, entry.color, 0);
    icon->setFixedWidth(19);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new DashboardLabel(VelmoraTheme::ui(14.5, FontWeight::Semibold), {ThemeColor::TextPrimary},
                                     entry.title, button);
    title->setElidable(true);
    auto* detail = new DashboardLabel(VelmoraTheme::ui(12.5), {ThemeColor::TextTertiary}, entry.detail, button);
    detail->setElidable(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* metric = new DashboardLabel(VelmoraTheme::mono(13, FontWeight::Medium), {ThemeColor::TextSecondary},
                                      entry.metric, button);
    metric->setObjectName(u"metricLabel"_s);
    row->addWidget(metric);
    const CronJob job = entry.job;
    connect(button, &QAbstractButton::clicked, this, [this, job] { openJob(job); });
    return button;
}

QWidget* AttentionCardView::subheader(qsizetype count)
{
    auto* line = new QWidget();
    line->setObjectName(u"recentFailuresSubheader"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new DashboardLabel(VelmoraTheme::ui(12.5, FontWeight::Semibold), {ThemeColor::TextSecondary},
                                      u"最近の失敗"_s, line));
    auto* number = new DashboardLabel(VelmoraTheme::mono(12, FontWeight::Medium), {ThemeColor::TextTertiary},
                                      QString::number(count), line);
    number->setObjectName(u"countLabel"_s);
    row->addWidget(number);
    row->addStretch(1);
    return line;
}

QWidget* AttentionCardView::recentRow(const DashboardAttention::RecentRow& recent)
{
    auto* button = new DashboardRowButton();
    button->setObjectName(u"recentFailureRowButton"_s);
    button->setAccessibleName(recent.jobName + u", "_s + recent.outcome);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(new DashboardDot(8, 17, recent.statusColor, button));

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* name = new DashboardLabel(VelmoraTheme::ui(14.5, FontWeight::Semibold), {ThemeColor::TextPrimary},
                                    recent.jobName, button);
    name->setObjectName(u"jobNameLabel"_s);
    name->setElidable(true);
    texts->addWidget(name);
    auto* badges = new QHBoxLayout();
    badges->setSpacing(7);
    badges->addWidget(new VelmoraBadge(recent.trigger, ThemeColor::TextSecondary, false, button));
    auto* outcome = new DashboardLabel(recent.outcomeMono ? VelmoraTheme::mono(12) : VelmoraTheme::ui(12),
                                       recent.outcomeColor, recent.outcome, button);
    outcome->setObjectName(u"outcomeLabel"_s);
    badges->addWidget(outcome);
    badges->addStretch(1);
    texts->addLayout(badges);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(1);
    auto* duration = new DashboardLabel(VelmoraTheme::mono(14, FontWeight::Medium), {ThemeColor::TextPrimary},
                                        recent.duration, button);
    duration->setTrailingAligned(true);
    auto* age = new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::TextTertiary}, recent.relativeStart, button);
    age->setTrailingAligned(true);
    trailing->addWidget(duration, 0, Qt::AlignRight);
    trailing->addWidget(age, 0, Qt::AlignRight);
    row->addLayout(trailing);

    if (recent.job) {
        const CronJob job = *recent.job;
        connect(button, &QAbstractButton::clicked, this, [this, job] { openJob(job); });
    }
    return button;
}

} // namespace velmora

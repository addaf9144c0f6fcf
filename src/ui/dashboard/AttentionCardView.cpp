/*
 * Shows one attention card as a list of clickable rows and avoids building widgets where it can.
 * setContent compares the new card with the stored one and then does nothing, refills the existing
 * rows or rebuilds the body. The stored card, the lists of row widgets and the row indexes
 * captured by the click handlers have to stay in step: position i means the same row in each. Row
 * builders read from the stored card, so it is replaced before they run.
 */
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
    // The callback is taken over before the early return, so an unchanged card still gets the new
    // one.
    m_onOpenJob = std::move(onOpenJob);
    if (m_hasContent && sameCard(card, m_content)) {
        return;
    }
    // Has to be decided before m_content is overwritten, because the check compares the new card
    // with the one on screen.
    const bool inPlace = m_hasContent && fitsShownRows(card);
    m_content = card;
    m_hasContent = true;
    header()->setPill(card.pillText, card.pillColor.color);
    if (!inPlace) {
        rebuild(card);
        return;
    }
    for (qsizetype i = 0; i < card.entries.size(); ++i) {
        fill(m_entryViews.at(i), card.entries.at(i));
    }
    // Null when the card has no recent rows, as the subheader that creates the label is then not
    // built.
    if (m_failureCount) {
        m_failureCount->setText(QString::number(card.failureCount));
    }
    for (qsizetype i = 0; i < card.recentRows.size(); ++i) {
        fill(m_recentViews.at(i), card.recentRows.at(i));
    }
}

// Compares shapes, not contents. The all-clear line has no row widgets to refill, so a change to
// or from it needs a rebuild, and so does a different number of rows. A card with 3 entries and 2
// recent rows can be followed in place by another 3 and 2, but not by 2 and 3.
bool AttentionCardView::fitsShownRows(const DashboardAttention::Card& card) const
{
    if (card.allClear || m_content.allClear || card.entries.size() != m_entryViews.size()
        || card.recentRows.size() != m_recentViews.size()) {
        return false;
    }
    // The outcome's font is chosen when its label is made.
    for (qsizetype i = 0; i < card.recentRows.size(); ++i) {
        // Indexing the old card is in range here: its recent rows were built one for one into
        // m_recentViews, whose size was just compared.
        if (card.recentRows.at(i).outcomeMono != m_content.recentRows.at(i).outcomeMono) {
            return false;
        }
    }
    return true;
}

// Starts from an empty body and lays out either the all-clear line or the entries followed by the
// recent failures. Expects m_content to hold the same card already, because the row builders take
// an index and look the data up there.
void AttentionCardView::rebuild(const DashboardAttention::Card& card)
{
    clearBody();
    // The lists are emptied because their pointers belong to the old body and because the row
    // builders append: leftovers would shift the new rows away from their indexes.
    m_entryViews.clear();
    m_recentViews.clear();
    m_failureCount = nullptr;

    // All-clear wins over the lists: entries or recent rows in such a card are not shown.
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

    // The layout adds no gaps of its own, so the distances come from the row margins, the dividers
    // and the explicit spacings below.
    body()->setSpacing(0);
    for (qsizetype i = 0; i < card.entries.size(); ++i) {
        // Dividers go between rows, not around them: three entries get two.
        if (i > 0) {
            body()->addWidget(makeDivider());
        }
        body()->addWidget(attentionRow(i));
    }
    if (!card.recentRows.isEmpty()) {
        // The gap and divider separate the two sections. Without entries the subheader is the
        // first thing in the body and needs neither.
        if (!card.entries.isEmpty()) {
            body()->addSpacing(14);
            body()->addWidget(makeDivider());
        }
        if (!card.entries.isEmpty()) {
            body()->addSpacing(14);
        }
        body()->addWidget(subheader());
        for (qsizetype i = 0; i < card.recentRows.size(); ++i) {
            if (i > 0) {
                body()->addWidget(makeDivider());
            }
            body()->addWidget(recentRow(i));
        }
    }
}

// Calling an empty std::function would throw, so a card set without a callback has rows that do
// nothing when clicked.
void AttentionCardView::openJob(const CronJob& job) const
{
    if (m_onOpenJob) {
        m_onOpenJob(job);
    }
}

// Builds the widgets with empty texts and lets fill() supply the content, so that a new row and
// one updated in place get their values by the same path. Must be called in index order, since the
// views are appended and their position in the list has to equal the index.
QWidget* AttentionCardView::attentionRow(qsizetype index)
{
    EntryViews views;
    auto* button = new DashboardRowButton();
    views.button = button;
    button->setObjectName(u"attentionRowButton"_s);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    views.icon = new DashboardLabel(VelmoraTheme::ui(13), {}, {}, button);
    views.icon->setFixedWidth(19);
    row->addWidget(views.icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    views.title = new DashboardLabel(VelmoraTheme::ui(14.5, FontWeight::Semibold), {ThemeColor::TextPrimary}, {}, button);
    views.title->setElidable(true);
    views.detail = new DashboardLabel(VelmoraTheme::ui(12.5), {ThemeColor::TextTertiary}, {}, button);
    views.detail->setElidable(true);
    texts->addWidget(views.title);
    texts->addWidget(views.detail);
    // The stretch gives the spare width to the title and detail, which elide when it runs short,
    // and pushes the metric to the right edge.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    views.metric = new DashboardLabel(VelmoraTheme::mono(13, FontWeight::Medium), {ThemeColor::TextSecondary}, {}, button);
    views.metric->setObjectName(u"metricLabel"_s);
    row->addWidget(views.metric);
    fill(views, m_content.entries.at(index));
    // The row opens the job of the entry it shows now, also after an update in place.
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        // The index was captured when the row was built, so it is checked against the current
        // entries before use.
        if (index < m_content.entries.size()) {
            openJob(m_content.entries.at(index).job);
        }
    });
    m_entryViews.append(views);
    return button;
}

void AttentionCardView::fill(const EntryViews& views, const DashboardAttention::Entry& entry)
{
    views.button->setToolTip(entry.tooltip());
    views.button->setAccessibleName(entry.tooltip());
    views.icon->setSymbol(entry.systemImage, 13, FontWeight::Semibold, entry.color, 0);
    views.icon->setColor(entry.color);
    views.title->setText(entry.title);
    views.detail->setText(entry.detail);
    views.metric->setText(entry.metric);
}

// Creates the label that setContent later updates through m_failureCount. The number is the card's
// own failureCount, not the count of rows listed below it.
QWidget* AttentionCardView::subheader()
{
    auto* line = new QWidget();
    line->setObjectName(u"recentFailuresSubheader"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new DashboardLabel(VelmoraTheme::ui(12.5, FontWeight::Semibold), {ThemeColor::TextSecondary},
                                      u"最近の失敗"_s, line));
    m_failureCount = new DashboardLabel(VelmoraTheme::mono(12, FontWeight::Medium), {ThemeColor::TextTertiary},
                                        QString::number(m_content.failureCount), line);
    m_failureCount->setObjectName(u"countLabel"_s);
    row->addWidget(m_failureCount);
    row->addStretch(1);
    return line;
}

// Works like attentionRow, including the need for calls in index order. The dot, badge and outcome
// label take their first values in the constructor; fill() then sets them again together with the
// rest.
QWidget* AttentionCardView::recentRow(qsizetype index)
{
    const DashboardAttention::RecentRow& recent = m_content.recentRows.at(index);
    RecentViews views;
    auto* button = new DashboardRowButton();
    views.button = button;
    button->setObjectName(u"recentFailureRowButton"_s);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    views.dot = new DashboardDot(8, 17, recent.statusColor, button);
    row->addWidget(views.dot);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    views.name = new DashboardLabel(VelmoraTheme::ui(14.5, FontWeight::Semibold), {ThemeColor::TextPrimary}, {}, button);
    views.name->setObjectName(u"jobNameLabel"_s);
    views.name->setElidable(true);
    texts->addWidget(views.name);
    auto* badges = new QHBoxLayout();
    badges->setSpacing(7);
    views.trigger = new VelmoraBadge(recent.trigger, ThemeColor::TextSecondary, false, button);
    badges->addWidget(views.trigger);
    // The font is fixed here and fill() does not change it, which is why fitsShownRows refuses a
    // card whose outcomeMono differs.
    views.outcome = new DashboardLabel(recent.outcomeMono ? VelmoraTheme::mono(12) : VelmoraTheme::ui(12),
                                       recent.outcomeColor, {}, button);
    views.outcome->setObjectName(u"outcomeLabel"_s);
    badges->addWidget(views.outcome);
    badges->addStretch(1);
    texts->addLayout(badges);
    row->addLayout(texts, 1);
    row->addSpacing(6);

    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(1);
    views.duration = new DashboardLabel(VelmoraTheme::mono(14, FontWeight::Medium), {ThemeColor::TextPrimary}, {}, button);
    views.duration->setTrailingAligned(true);
    views.age = new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::TextTertiary}, {}, button);
    views.age->setTrailingAligned(true);
    trailing->addWidget(views.duration, 0, Qt::AlignRight);
    trailing->addWidget(views.age, 0, Qt::AlignRight);
    row->addLayout(trailing);

    fill(views, recent);
    connect(button, &QAbstractButton::clicked, this, [this, index] {
        // A recent row may have no job. It still looks like a button, but a click on it then does
        // nothing.
        if (index < m_content.recentRows.size() && m_content.recentRows.at(index).job) {
            openJob(*m_content.recentRows.at(index).job);
        }
    });
    m_recentViews.append(views);
    return button;
}

// Used for new rows and for updates in place, so a value that can change between two cards of the
// same shape has to be set here; one set just in recentRow would go stale.
void AttentionCardView::fill(const RecentViews& views, const DashboardAttention::RecentRow& recent)
{
    // The row is read out as one phrase: job "Backup" with outcome "failed" gives "Backup,
    // failed".
    views.button->setAccessibleName(recent.jobName + u", "_s + recent.outcome);
    views.dot->setColor(recent.statusColor);
    views.name->setText(recent.jobName);
    views.trigger->setText(recent.trigger);
    views.outcome->setColor(recent.outcomeColor);
    views.outcome->setText(recent.outcome);
    views.duration->setText(recent.duration);
    views.age->setText(recent.relativeStart);
}

} // namespace velmora

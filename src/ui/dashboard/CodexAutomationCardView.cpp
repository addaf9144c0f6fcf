/*
 * Shows Codex automations as rows with badges, schedule, run strip and next run, and offers
 * actions on them through a context menu. setContent keeps a copy of what it last showed and
 * rebuilds the whole body when anything in it, the time included, differs. The rows themselves are
 * not kept for updates. Menu handlers work on their own copy of the automation, so they depend
 * neither on the card passed in nor on later content.
 */
#include "ui/dashboard/CodexAutomationCardView.h"

#include "services/codex/CodexAutomationActions.h"
#include "core/text/PlatformWording.h"
#include "platform/Workspace.h"
#include "ui/dashboard/DashboardCardHeader.h"
#include "ui/dashboard/DashboardDot.h"
#include "ui/dashboard/DashboardLabel.h"
#include "ui/kit/RunDateHeatmap14.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Every row is a layout of its own, so these widths are what lines up the right-hand columns from
// row to row.
constexpr int kStripBoxWidth = 168;
constexpr int kNextColumnWidth = 89;

} // namespace

CodexAutomationCardView::CodexAutomationCardView(Workspace& workspace, QWidget* parent)
    : DashboardCardFrame(u"sparkles"_s, u"Codexオートメーション"_s, 0, false, parent)
    , m_workspace(workspace)
{
    setObjectName(u"codexAutomationCard"_s);
}

void CodexAutomationCardView::setContent(const DashboardCodexCard::Card& card, const QDateTime& now)
{
    // The time is part of the comparison because the run strips are drawn relative to it: the same
    // rows with a later time are built again. m_hasContent covers the first call, where a card and
    // time equal to the members' defaults would otherwise be skipped and leave the body without
    // its empty row.
    if (m_hasContent && card.rows == m_rows && card.pillText == m_pill && card.footerText == m_footer &&
        now == m_now) {
        return;
    }
    m_hasContent = true;
    m_rows = card.rows;
    m_pill = card.pillText;
    m_footer = card.footerText;
    m_now = now;
    // Set before the empty case returns, so the pill is also updated when no rows are left.
    header()->setPill(card.pillText, ThemeColor::TextSecondary);
    clearBody();
    // An empty card shows just the placeholder; its footer text, if any, is not used.
    if (card.rows.isEmpty()) {
        body()->addWidget(makeEmptyRow(DashboardCodexCard::emptyText()));
        return;
    }
    for (qsizetype i = 0; i < card.rows.size(); ++i) {
        if (i > 0) {
            body()->addWidget(makeDivider());
        }
        body()->addWidget(row(card.rows.at(i), now));
    }
    // Tests whether a footer is present, not whether it has text: an empty string would still add
    // the divider and the label.
    if (card.footerText) {
        body()->addWidget(makeDivider());
        body()->addSpacing(10);
        auto* footer = new DashboardLabel(VelmoraTheme::ui(12.5), {ThemeColor::TextTertiary}, *card.footerText);
        footer->setObjectName(u"codexFooterLabel"_s);
        body()->addWidget(footer);
    }
}

// The menu is a child of the given parent and is neither shown nor set to delete itself here; the
// caller does both. The handlers hold the automation by value and a plain pointer to the
// workspace, which therefore has to outlive the menu.
QMenu* CodexAutomationCardView::contextMenu(const CodexAutomation& automation, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"codexRowMenu"_s);
    Workspace* workspace = &m_workspace;
    menu->addAction(u"定義を開く"_s, menu, [workspace, automation] {
        CodexAutomationActions::openDefinition(automation, *workspace);
    });
    menu->addAction(PlatformWording::apply(u"Finderに表示"_s), menu, [workspace, automation] {
        CodexAutomationActions::revealDefinition(automation, *workspace);
    });
    // Asked anew for each menu, so the entry follows the application's availability without a
    // rebuild of the card.
    if (CodexAutomationActions::codexAppAvailable(m_workspace)) {
        menu->addAction(u"Codexで開く"_s, menu, [workspace, automation] {
            CodexAutomationActions::openInCodex(automation, *workspace);
        });
    }
    return menu;
}

QWidget* CodexAutomationCardView::row(const DashboardCodexCard::Row& model, const QDateTime& now)
{
    auto* widget = new QWidget();
    widget->setObjectName(u"codexAutomationRow"_s);
    widget->setToolTip(model.automation.filePath);
    widget->setAccessibleName(model.automation.name);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The handler runs long after this method has returned, when the model reference may no longer
    // be valid, so it captures a copy.
    const CodexAutomation automation = model.automation;
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, automation](const QPoint& position) {
        QMenu* menu = contextMenu(automation, widget);
        // Each request creates a new menu. Without deletion on close they would pile up as
        // children of the row until the row itself is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup() returns at once, so the menu must live on the heap. The signal gives a position
        // within the row, while popup() expects a screen position.
        menu->popup(widget->mapToGlobal(position));
    });

    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(new DashboardDot(8, 17, model.statusColor, widget));

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    auto* name = new DashboardLabel(VelmoraTheme::ui(14.5, FontWeight::Semibold), {ThemeColor::TextPrimary},
                                    model.automation.name, widget);
    name->setObjectName(u"automationNameLabel"_s);
    name->setElidable(true);
    first->addWidget(name);
    auto* status = new VelmoraBadge(model.statusBadge, model.statusColor.color, false, widget);
    status->setObjectName(u"statusBadge"_s);
    first->addWidget(status);
    // The model and environment badges are optional and take no space when absent; the status
    // badge is present in every row.
    if (model.modelBadge) {
        auto* badge = new VelmoraBadge(*model.modelBadge, ThemeColor::TextSecondary, false, widget);
        badge->setObjectName(u"modelBadge"_s);
        first->addWidget(badge);
    }
    if (model.environmentBadge) {
        auto* badge = new VelmoraBadge(*model.environmentBadge, ThemeColor::Info, false, widget);
        badge->setObjectName(u"environmentBadge"_s);
        first->addWidget(badge);
    }
    // Absorbs the spare width, so the badges stay next to the name instead of spreading across the
    // row.
    first->addStretch(1);
    texts->addLayout(first);
    auto* second = new QHBoxLayout();
    second->setSpacing(8);
    auto* schedule = new DashboardLabel(VelmoraTheme::mono(12.5), {ThemeColor::TextTertiary}, model.schedule, widget);
    schedule->setObjectName(u"scheduleLabel"_s);
    schedule->setElidable(true);
    second->addWidget(schedule);
    // An automation without a folder gets no label, which would otherwise leave an empty item and
    // its spacing behind the schedule.
    if (!model.folder.isEmpty()) {
        auto* folder = new DashboardLabel(VelmoraTheme::ui(12.5), {ThemeColor::TextTertiary}, model.folder, widget);
        folder->setObjectName(u"folderLabel"_s);
        folder->setElidable(true);
        second->addWidget(folder);
    }
    second->addStretch(1);
    texts->addLayout(second);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    auto* strip = new QWidget(widget);
    // A fixed width keeps the strip's column equally wide whatever the run count text needs; its
    // contents are aligned right within it.
    strip->setFixedWidth(kStripBoxWidth);
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(4);
    auto* heatmap = new RunDateHeatmap14(strip);
    heatmap->setDates(model.automation.runDates());
    heatmap->setRuns(model.automation.runs);
    // The strip gets the caller's time instead of reading the clock, so all rows of a card agree
    // on it and the comparison in setContent accounts for it.
    heatmap->setNow(now);
    heatmap->setActiveColor(ThemeColor::Success);
    stripColumn->addWidget(heatmap, 0, Qt::AlignRight);
    auto* count = new DashboardLabel(VelmoraTheme::mono(12, FontWeight::Medium), model.runCountColor,
                                     model.runCountText, strip);
    count->setObjectName(u"runCountLabel"_s);
    stripColumn->addWidget(count, 0, Qt::AlignRight);
    row->addWidget(strip);

    auto* next = new QWidget(widget);
    // A minimum, unlike the strip's fixed width: a longer time text widens this column and moves
    // the strip of that row to the left.
    next->setMinimumWidth(kNextColumnWidth);
    auto* nextColumn = new QVBoxLayout(next);
    nextColumn->setContentsMargins(0, 0, 0, 0);
    nextColumn->setSpacing(1);
    auto* time = new DashboardLabel(VelmoraTheme::mono(14, FontWeight::Medium), model.nextTimeColor, model.nextTime,
                                    next);
    time->setObjectName(u"nextTimeLabel"_s);
    auto* relative = new DashboardLabel(VelmoraTheme::ui(12), {ThemeColor::TextTertiary}, model.nextRelative, next);
    relative->setObjectName(u"nextRelativeLabel"_s);
    nextColumn->addWidget(time, 0, Qt::AlignRight);
    nextColumn->addWidget(relative, 0, Qt::AlignRight);
    row->addWidget(next);
    return widget;
}

} // namespace velmora

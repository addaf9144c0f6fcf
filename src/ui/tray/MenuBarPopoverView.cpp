/*
 * Assembles the tray popover from header, job list and footer, and keeps it in step with the job
 * store and the run history. A changed job list rebuilds the rows, updates the header and reads
 * the history again; changed running counts skip the rebuild, and changed next runs touch only the
 * header. A history read ends in applyLoad, which replaces the cached last logs and then passes
 * them to rows and header. Showing the popover creates the rows and hiding it drops them, while
 * the header and the overall size are kept up to date in both states.
 */
#include "ui/tray/MenuBarPopoverView.h"

#include "core/present/tray/MenuBarPopoverMetrics.h"
#include "core/present/tray/MenuBarPopoverModel.h"
#include "platform/Clock.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/RunHistoryStore.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/SymbolProvider.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/tray/MenuBarJobRow.h"
#include "ui/tray/PopoverButton.h"
#include "ui/tray/PopoverDivider.h"
#include "ui/tray/PopoverLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Used twice: as the spacing of the title layout and as part of the title text's width in
// updateHeader, so that hiding the text also gives back its gap.
constexpr int kPopoverTitleSpacing = 7;

PopoverDivider* divider(const QString& name, QWidget* parent)
{
    auto* line = new PopoverDivider(parent);
    line->setObjectName(name);
    return line;
}

PopoverLabel* label(const QString& name, const PopoverLabelStyle& style, const QString& text, QWidget* parent)
{
    auto* widget = new PopoverLabel(style, text, parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

MenuBarPopoverView::MenuBarPopoverView(JobStore& store, RunHistoryStore& history, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_history(history)
    , m_clock(clock)
{
    setObjectName(u"menuBarPopoverView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The calls run in top-to-bottom order of the popover. They also create the widgets that the
    // slots and the first rebuildRows use, so they must come before the connections and that call.
    buildHeader(column);
    column->addWidget(divider(u"headerDivider"_s, this));
    buildContent(column);
    column->addWidget(divider(u"footerDivider"_s, this));
    buildFooter(column);

    connect(&m_store, &JobStore::jobsChanged, this, &MenuBarPopoverView::onJobsChanged);
    connect(&m_store, &JobStore::nextExecutionByJobChanged, this, &MenuBarPopoverView::updateHeader);
    // A changed count can mean that a run has just ended, so the last finished logs are read
    // again. The rows need no call here, since each is connected to this signal itself.
    connect(&m_store, &JobStore::runningJobCountsChanged, this, [this] {
        updateHeader();
        loadRecentLogs();
    });
    // The widget is not visible yet, so this creates no rows; it sets the fixed size and chooses
    // between the empty state and the list.
    rebuildRows();
    updateHeader();
}

void MenuBarPopoverView::buildHeader(QVBoxLayout* column)
{
    auto* header = new QWidget(this);
    header->setObjectName(u"headerWidget"_s);
    header->setFixedHeight(MenuBarPopoverMetrics::headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(MenuBarPopoverMetrics::sidePadding, 0, MenuBarPopoverMetrics::sidePadding, 0);
    row->setSpacing(MenuBarPopoverMetrics::headerSpacing);

    // The title's symbol and text are two widgets so that the text alone can give way.
    auto* title = new QHBoxLayout;
    title->setSpacing(kPopoverTitleSpacing);
    m_titleSymbol = label(u"titleSymbolLabel"_s,
                          {u"clock.badge.checkmark"_sym, 14.5, FontWeight::Semibold, 0, ThemeColor::AccentText, 0,
                           QFont(), ThemeColor::AccentText},
                          QString(), header);
    // The symbol has no text of its own, and the title text beside it may be hidden in a crowded
    // header, so the symbol carries the accessible name.
    m_titleSymbol->setAccessibleName(u"Velmora"_s);
    title->addWidget(m_titleSymbol);
    m_title = label(u"titleLabel"_s,
                    {QString(), 0, FontWeight::Regular, 0, ThemeColor::TextPrimary, 0,
                     VelmoraTheme::ui(15, FontWeight::Semibold), ThemeColor::TextPrimary},
                    u"Velmora"_s, header);
    title->addWidget(m_title);
    row->addLayout(title);
    // Takes up the spare width, which keeps the title at the left and the badge, next run and
    // counts at the right.
    row->addStretch(1);

    m_badge = new PopoverButton({u"exclamationmark.triangle.fill"_sym, 11, FontWeight::Semibold, 0,
                                 ThemeColor::Danger, 3, VelmoraTheme::ui(12.5, FontWeight::Medium), ThemeColor::Danger},
                                QString(), header);
    m_badge->setObjectName(u"failureBadgeButton"_s);
    m_badge->setCapsule(QMarginsF(7, 3, 7, 3));
    m_badge->setToolTip(u"Velmoraを開く"_s);
    // The badge leads to the same place as the open button in the footer.
    connect(m_badge, &PopoverButton::clicked, this, &MenuBarPopoverView::openAppRequested);
    row->addWidget(m_badge);

    m_nextRun = label(u"nextRunLabel"_s,
                      {QString(), 0, FontWeight::Regular, 6, ThemeColor::Success, 4,
                       VelmoraTheme::mono(12.5, FontWeight::Medium), ThemeColor::TextSecondary},
                      QString(), header);
    row->addWidget(m_nextRun);

    m_counts = label(u"countsLabel"_s,
                     {QString(), 0, FontWeight::Regular, 0, ThemeColor::TextSecondary, 0,
                      VelmoraTheme::mono(12.5, FontWeight::Medium), ThemeColor::TextSecondary},
                     QString(), header);
    row->addWidget(m_counts);
    column->addWidget(header);
}

void MenuBarPopoverView::buildContent(QVBoxLayout* column)
{
    // The empty state and the scroll area both stay in the column for good; rebuildRows shows
    // exactly one of them.
    m_emptyState = new QWidget(this);
    m_emptyState->setObjectName(u"emptyStateWidget"_s);
    m_emptyState->setFixedHeight(MenuBarPopoverMetrics::emptyContentHeight);
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(7);
    // This stretch and the one after the hint share the spare height equally, which centres the
    // icon and the two texts vertically.
    empty->addStretch(1);
    empty->addWidget(label(u"emptyStateIconLabel"_s,
                           {u"clock"_sym, 17, FontWeight::Medium, 0, ThemeColor::TextTertiary, 0, QFont(),
                            ThemeColor::TextTertiary},
                           QString(), m_emptyState),
                     0, Qt::AlignHCenter);
    empty->addWidget(label(u"emptyStateTitleLabel"_s,
                           {QString(), 0, FontWeight::Regular, 0, ThemeColor::TextPrimary, 0,
                            VelmoraTheme::ui(13, FontWeight::Semibold), ThemeColor::TextPrimary},
                           u"Cronジョブがありません"_s, m_emptyState),
                     0, Qt::AlignHCenter);
    empty->addWidget(label(u"emptyStateHintLabel"_s,
                           {QString(), 0, FontWeight::Regular, 0, ThemeColor::TextTertiary, 0,
                            VelmoraTheme::ui(12.5), ThemeColor::TextTertiary},
                           u"Velmoraを開いて作成してください。"_s, m_emptyState),
                     0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_emptyState);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(u"jobListScrollArea"_s);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The content widget follows the viewport's width, so the rows expand to fill it and there is
    // nothing to scroll sideways.
    m_scrollArea->setWidgetResizable(true);
    // Scrolling stays (wheel, keyboard); only the bars are hidden.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setAutoFillBackground(false);
    // The viewport is a widget of its own with its own background, so turning off the fill on the
    // scroll area alone would not let the popover's background through.
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget(m_scrollArea);
    m_listContent->setObjectName(u"jobListContent"_s);
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_scrollArea->setWidget(m_listContent);
    m_listContent->setAutoFillBackground(false); // setWidget turns it on; the popover's background shows through
    column->addWidget(m_scrollArea);
}

void MenuBarPopoverView::buildFooter(QVBoxLayout* column)
{
    auto* footer = new QWidget(this);
    footer->setObjectName(u"footerWidget"_s);
    footer->setFixedHeight(MenuBarPopoverMetrics::footerHeight);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(MenuBarPopoverMetrics::sidePadding, 0, MenuBarPopoverMetrics::sidePadding, 0);

    auto* open = new PopoverButton({u"macwindow"_sym, 12, FontWeight::Semibold, 0, ThemeColor::AccentText, 5,
                                    VelmoraTheme::ui(13, FontWeight::Medium), ThemeColor::AccentText},
                                   u"Velmoraを開く"_s, footer);
    open->setObjectName(u"openAppButton"_s);
    connect(open, &PopoverButton::clicked, this, &MenuBarPopoverView::openAppRequested);
    row->addWidget(open);
    row->addStretch(1);

    auto* quit = new PopoverButton({QString(), 0, FontWeight::Regular, 0, ThemeColor::TextTertiary, 0,
                                    VelmoraTheme::ui(13), ThemeColor::TextTertiary},
                                   u"終了"_s, footer);
    quit->setObjectName(u"quitButton"_s);
    connect(quit, &PopoverButton::clicked, this, &MenuBarPopoverView::quitRequested);
    row->addWidget(quit);
    column->addWidget(footer);
}

void MenuBarPopoverView::onJobsChanged()
{
    // Rows and header are first updated with the logs already cached, so a new list appears
    // without waiting for the history; applyLoad updates both again once the read has succeeded.
    rebuildRows();
    updateHeader();
    loadRecentLogs();
}

void MenuBarPopoverView::rebuildRows()
{
    const QList<CronJob>& jobs = m_store.jobs();
    // Empties the layout completely, including the stretch at its end. The row widgets survive,
    // because m_listContent is their parent and not the layout.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item; // the layout item only; rows are kept or deleted below
    }
    // Dividers hold no state worth keeping, so they are deleted and made again on each rebuild.
    // The list must be cleared as well, since qDeleteAll leaves the dead pointers in it.
    qDeleteAll(m_rowDividers);
    m_rowDividers.clear();
    m_rowOrder.clear();

    // Rows exist only while the popover is open: a thousand jobs make megabytes of widgets that a closed
    // popover would hold for the life of the process. Rows are matched by job id, so a row under the
    // pointer keeps its hover through a list change.
    const QList<CronJob> shown = isVisible() ? jobs : QList<CronJob>{};
    QHash<QString, MenuBarJobRow*> kept;
    for (const CronJob& job : shown) {
        // A divider goes before each row except the first, so three jobs get two dividers.
        if (!m_rowOrder.isEmpty()) {
            PopoverDivider* line = divider(u"rowDivider"_s, m_listContent);
            m_listLayout->addWidget(line);
            m_rowDividers.append(line);
        }
        const std::optional<ExecutionLog> lastLog = lastLogOf(job.id);
        // take() moves a reused row out of m_rows, so what is left there after the loop are the
        // rows without a job. With rows A, B, C and jobs C, A, D, the rows C and A are reused, D
        // is created, and B is left over for deletion. In a hidden popover `shown` is empty, so
        // every row is left over.
        MenuBarJobRow* row = m_rows.take(job.id);
        if (row != nullptr) {
            row->setJob(job, lastLog);
        } else {
            row = new MenuBarJobRow(m_store, m_clock, job, lastLog, m_listContent);
        }
        kept.insert(job.id, row);
        m_rowOrder.append(row);
        m_listLayout->addWidget(row);
    }
    // Added again on each rebuild because the loop above removed it; it takes up spare height so
    // that the rows keep to the top.
    m_listLayout->addStretch(1);
    for (MenuBarJobRow* gone : std::as_const(m_rows)) {
        // Later, in case the row is still on the stack (its menu or switch started this change).
        gone->hide();
        // Until the event loop deletes it, the hidden row is still a child of m_listContent and
        // still connected to the store. Go through m_rowOrder, not the child widgets, to reach the
        // current rows.
        gone->deleteLater();
    }
    m_rows = kept;

    // The size follows the number of jobs in the store, not the number of rows, so a closed
    // popover already has the height it will need when it opens.
    const qsizetype count = jobs.size();
    m_emptyState->setVisible(count == 0);
    m_scrollArea->setVisible(count != 0);
    m_scrollArea->setFixedHeight(MenuBarPopoverMetrics::contentHeight(count));
    setFixedSize(MenuBarPopoverMetrics::width, MenuBarPopoverMetrics::height(count));
}

void MenuBarPopoverView::updateRowsLastLog()
{
    for (MenuBarJobRow* row : std::as_const(m_rowOrder)) {
        // Passes the row its own job back, so only the log changes; the hover state and the widget
        // stay as they are.
        row->setJob(row->job(), lastLogOf(row->job().id));
    }
}

std::optional<ExecutionLog> MenuBarPopoverView::lastLogOf(const QString& jobId) const
{
    const auto last = m_lastLogByJob.constFind(jobId);
    // A job without a cached log gives nullopt, which is also the case for every job until the
    // first successful read.
    return last == m_lastLogByJob.cend() ? std::nullopt : std::optional<ExecutionLog>(*last);
}

void MenuBarPopoverView::updateHeader()
{
    const QList<CronJob>& jobs = m_store.jobs();
    const qsizetype failing = MenuBarPopoverModel::failingCount(jobs, m_store.runningJobCounts(), m_lastLogByJob);
    m_badge->setText(MenuBarPopoverModel::failureBadgeText(failing));
    // The badge is shown only when at least one job is failing; below, its width counts as 0 in
    // the fit when it is hidden.
    m_badge->setVisible(failing > 0);

    const std::optional<MenuBarPopoverModel::NextRun> next =
        MenuBarPopoverModel::nextRun(jobs, m_store.nextExecutionByJob());
    // Without a next run the text is emptied, so no old time is left in the hidden label.
    m_nextRun->setText(next ? MenuBarPopoverModel::formatTimeShort(next->date, m_clock.now(), m_clock.timeZone())
                            : QString());

    // All texts must be set before the fit below, which measures them through sizeHint(). It asks
    // the widgets and not the layout, because a layout leaves hidden widgets out and the title
    // could then not be judged for a return.
    m_counts->setText(MenuBarPopoverModel::countsText(MenuBarPopoverModel::activeCount(jobs), jobs.size()));

    // A crowded header never cuts a text, least of all the time: the title's text gives way first, then
    // the next run as a whole (its time stays in the rows).
    const MenuBarPopoverMetrics::HeaderFit fit = MenuBarPopoverMetrics::headerFit(
        {m_titleSymbol->sizeHint().width(), kPopoverTitleSpacing + m_title->sizeHint().width(),
         failing > 0 ? m_badge->sizeHint().width() : 0, next ? m_nextRun->sizeHint().width() : 0,
         m_counts->sizeHint().width()});
    m_title->setVisible(fit.titleText);
    // A missing next run enters the fit with width 0, which may well count as fitting, so its
    // presence has to be checked separately.
    m_nextRun->setVisible(next.has_value() && fit.nextRun);
}

void MenuBarPopoverView::loadRecentLogs()
{
    // The start of the period is computed from the clock and its time zone on each call, so it
    // moves on while the process keeps running.
    m_history.lastFinishedByJob(MenuBarPopoverModel::recentRunsSince(m_clock.now(), m_clock.timeZone()), this,
                                &m_recentRead,
                                [this](const Outcome<QHash<QString, ExecutionLog>>& result) { applyLoad(result); });
}

void MenuBarPopoverView::applyLoad(const Outcome<QHash<QString, ExecutionLog>>& result)
{
    // After a failed read the cached logs stay, so rows and header go on showing the last good
    // result; listeners are told with `false`.
    if (!result.ok()) {
        emit recentLogsLoadFinished(false);
        return;
    }
    // The result replaces the whole cache and is not merged, so a job missing from it loses its
    // earlier log. This must come first, because both updates below read the cache.
    m_lastLogByJob = *result.value;
    updateRowsLastLog();
    updateHeader();
    emit recentLogsLoadFinished(true);
}

void MenuBarPopoverView::setTranslucentBackground(bool translucent)
{
    m_translucent = translucent;
    update();
}

void MenuBarPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Inside a show event isVisible() is already true, so this call creates the rows that do not
    // exist while the popover is closed.
    rebuildRows();
    // The day may have changed since the texts were made ("次回" today, "明日" tomorrow).
    updateHeader();
    for (MenuBarJobRow* row : std::as_const(m_rowOrder)) {
        row->refresh();
    }
    // The rows appear with the cached logs first; this read brings in runs that have finished
    // since.
    loadRecentLogs();
}

void MenuBarPopoverView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Not when only the desktop hid it (minimised): it is still open.
    if (!isVisible()) {
        // isVisible() is false here, so this removes all rows and dividers. The cached logs remain
        // and fill the new rows at the next opening.
        rebuildRows();
    }
}

void MenuBarPopoverView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // This background also shows behind the job list, whose scroll area, viewport and content
    // paint none of their own. The border comes last so that the fill does not cover it.
    if (m_translucent) {
        Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::popoverTint(this), this);
    } else {
        painter.fillRect(rect(), VelmoraTheme::bg(this));
    }
    // Without a compositor's shadow the edge would vanish over a window of the same colour.
    Surfaces::border(painter, QRectF(rect()), VelmoraTheme::borderStrong(this), 0);
}

} // namespace velmora

/*
 * Builds the inspector as a fixed header above a scrolling column of cards, and keeps it in step
 * with a model it owns. Clicks call the model, the model emits a signal, and the connected code
 * reads the model again to refresh the parts concerned. The command and schedule cards are
 * replaced whole, the history card keeps its frame and gets new rows, and the statistics group
 * stays alive while there are runs, so that it remains open across refreshes. Showing the view
 * reads the history and starts the refresh timer; hiding it stops the timer and drops the pending
 * read.
 */
#include "ui/jobdetail/JobInspectorView.h"

#include "core/present/jobdetail/JobInspectorFigures.h"
#include "core/schedule/CronParser.h"
#include "core/text/VelmoraFormat.h"
#include "platform/Clock.h"
#include "ui/jobdetail/BoundedTextArea.h"
#include "ui/jobdetail/DetailDot.h"
#include "ui/jobdetail/DetailParts.h"
#include "ui/jobdetail/DetailPlainButton.h"
#include "ui/jobdetail/DetailRowButton.h"
#include "ui/jobdetail/ElidedLabel.h"
#include "ui/jobdetail/LogDetailDialog.h"
#include "ui/jobdetail/RunningBadge.h"
#include "ui/kit/Heatmap14.h"
#include "ui/kit/ReadingOrder.h"
#include "ui/kit/SheetFocus.h"
#include "ui/kit/Sparkline.h"
#include "ui/kit/Surfaces.h"
#include "ui/kit/VelmoraBadge.h"
#include "ui/kit/VelmoraCard.h"
#include "ui/kit/VelmoraCloseButton.h"
#include "ui/kit/VelmoraElidedLabel.h"
#include "ui/kit/VelmoraHeaderIcon.h"
#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraPrimaryButton.h"
#include "ui/kit/VelmoraSecondaryButton.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/kit/WorkFocus.h"
#include "ui/prompt/Prompter.h"
#include "ui/tray/PopoverSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

/** The cron text on a glass capsule. */
class CronCapsule : public QWidget
{
public:
    // The capsule takes its size from the label through the layout: 7 pixels more at each side, 2
    // above and below. Its background is painted before the child label, which therefore lies on
    // top.
    explicit CronCapsule(const QString& text)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(7, 2, 7, 2);
        VelmoraLabel* shown = DetailParts::label(text, 14, ThemeColor::TextPrimary, FontWeight::Medium, true);
        shown->setObjectName(u"cronText"_s);
        row->addWidget(shown);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Surfaces::glassCapsule(painter, Surfaces::reserveBorder(QRectF(rect())), VelmoraTheme::glassTint(this),
                               VelmoraTheme::border(this), this);
    }
};

// The new card is already built when this is called, so the old one is still in the slot until the
// fill step. Going through `rebuildKeepingFocus` lets a focused button or switch pass the focus to
// its successor.
void replaceIn(QVBoxLayout* slot, QWidget* widget)
{
    DetailParts::rebuildKeepingFocus(slot, [slot, widget] { slot->addWidget(widget); });
}

// Makes a dot, a number and a title in a row. The number's label is handed back through
// `countLabel` so that later refreshes can change the text in place; it belongs to the returned
// widget and dies with it.
QWidget* statBlob(int count, ThemeColor color, const QString& title, VelmoraLabel** countLabel, const QString& name)
{
    auto* blob = new QWidget;
    auto* row = new QHBoxLayout(blob);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new DetailDot(color, 6));
    *countLabel = DetailParts::label(QString::number(count), 12, ThemeColor::TextPrimary, FontWeight::Semibold, true);
    (*countLabel)->setObjectName(name);
    row->addWidget(*countLabel);
    row->addWidget(DetailParts::label(title, 12, ThemeColor::TextTertiary));
    return blob;
}

} // namespace

// The model is a child of the view and goes with it. The time zone is read from the clock once,
// here, and stays the same for the model's whole life.
JobInspectorView::JobInspectorView(const CronJob& job, const QDateTime& now, JobStore& store, RunReader reader,
                                   Clock& clock, Prompter& prompter, JobInspectorModel::Actions actions,
                                   QWidget* parent)
    : QWidget(parent)
    , m_model(new JobInspectorModel(job, now, clock.timeZone(), store, std::move(reader), std::move(actions), this))
    , m_clock(clock)
    , m_prompter(prompter)
    , m_timer(new QTimer(this))
{
    setObjectName(u"jobInspector"_s);
    // The interval is 30,000 ms. The timer is not started here but when the view is shown, so a
    // hidden inspector does not poll.
    m_timer->setInterval(JobInspectorModel::refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &JobInspectorView::onRefreshTick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(DetailParts::hairline());

    // The slots are empty layouts that mark each card's place in the column. A card can then be
    // replaced inside its slot without working out its position again. They must exist before the
    // rebuild calls below, which fill them.
    QScrollArea* body = DetailParts::scrolledBody([this](QVBoxLayout* column) {
        m_bodySlot = new QVBoxLayout;
        m_scheduleSlot = new QVBoxLayout;
        m_statsSlot = new QVBoxLayout;
        column->addLayout(m_bodySlot);
        column->addLayout(m_scheduleSlot);
        column->addWidget(buildHistoryCard());
        column->addLayout(m_statsSlot);
        // The stretch takes the spare height, so short content stays at the top instead of
        // spreading out.
        column->addStretch(1);
    });
    layout->addWidget(body, 1);

    // The first fill is done by hand, because the model has not emitted anything yet. Its history
    // is still empty at this point, so the history card shows its empty text and no statistics are
    // built.
    rebuildBody();
    rebuildSchedule();
    rebuildHistory();
    syncStatistics();
    // The cards are built anew as runs load, the clock ticks and runs end.
    ReadingOrder::follow(*this);

    // This signal also comes after the switch was pressed, even when the job is unchanged;
    // building the schedule card again puts the switch back to the stored state. The statistics
    // follow because the heatmap is told whether the job is active.
    connect(m_model, &JobInspectorModel::jobChanged, this, [this] {
        syncHeader();
        rebuildBody();
        rebuildSchedule();
        syncStatistics();
    });
    // The upcoming times and the previous-run text are worded relative to the clock. The body card
    // and the history rows do not depend on it and are left alone.
    connect(m_model, &JobInspectorModel::nowChanged, this, [this] {
        rebuildSchedule();
        syncStatistics();
    });
    // The same list feeds the rows and the figures, so both are refreshed together and cannot show
    // different runs.
    connect(m_model, &JobInspectorModel::logsChanged, this, [this] {
        rebuildHistory();
        syncStatistics();
    });
    connect(m_model, &JobInspectorModel::runningChanged, this, &JobInspectorView::syncRunning);
    connect(m_model, &JobInspectorModel::selectedLogChanged, this, &JobInspectorView::presentLogSheet);
}

LogDetailDialog* JobInspectorView::logSheet() const
{
    return m_logSheet;
}

// Shares its name with QWidget's repaint call but takes the presenter's newer values. Each setter
// emits only on a real change. When both changed, the schedule card is built twice, and the second
// pass shows the new job at the new time.
void JobInspectorView::update(const CronJob& job, const QDateTime& now)
{
    m_model->setJob(job);
    m_model->setNow(now);
}

void JobInspectorView::onRefreshTick()
{
    m_model->onRefreshTick();
}

// The read comes at once, so the first rows need not wait 30 seconds for a tick. Show events can
// repeat, for instance when a minimised window is restored; each one reads again and restarts the
// interval.
void JobInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appear();
    m_timer->start();
}

// With the timer stopped no tick starts another read, and `disappear` withdraws the ticket of the
// one in flight, so its late answer is ignored.
void JobInspectorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
    m_model->disappear();
}

void JobInspectorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Surfaces::glassBar(painter, QRectF(rect()), VelmoraTheme::glassTint(this), this);
}

// Builds the header once. Later changes go through `syncHeader` and `syncRunning`, which alter
// these widgets in place, so the buttons keep their focus when the job changes.
QWidget* JobInspectorView::buildHeader()
{
    QWidget* header = DetailParts::glassBar();
    header->setObjectName(u"inspectorHeader"_s);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(14);

    m_identity = new QHBoxLayout;
    m_identity->setSpacing(12);
    m_headerIcon = new VelmoraHeaderIcon(JobInspectorFigures::symbol(m_model->job().jobType));
    m_headerIcon->setObjectName(u"kindIcon"_s);
    m_identity->addWidget(m_headerIcon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Left empty here, like the state text below; `syncHeader` fills in both.
    m_name = new VelmoraElidedLabel(QString(), ThemeColor::TextPrimary);
    m_name->setFont(VelmoraTheme::ui(17, FontWeight::Semibold));
    m_name->setObjectName(u"jobName"_s);
    titles->addWidget(m_name);
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    m_stateDot = new DetailDot(ThemeColor::Success);
    m_stateDot->setObjectName(u"stateDot"_s);
    status->addWidget(m_stateDot);
    m_stateText = DetailParts::label(QString(), 12.5, ThemeColor::TextTertiary, FontWeight::Medium);
    m_stateText->setObjectName(u"stateText"_s);
    status->addWidget(m_stateText);
    status->addStretch(1);
    titles->addLayout(status);
    // The stretch factor gives the titles the spare width, which keeps the close button at the far
    // edge and lets a long name use the room before it is elided.
    m_identity->addLayout(titles, 1);
    auto* close = new VelmoraCloseButton;
    close->setObjectName(u"closeButton"_s);
    connect(close, &QAbstractButton::clicked, m_model, &JobInspectorModel::close);
    m_identity->addWidget(close);
    column->addLayout(m_identity);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(7);
    m_runButton = new VelmoraPrimaryButton(u"今すぐ実行"_s, u"play.fill"_s);
    m_runButton->setObjectName(u"runNowButton"_s);
    connect(m_runButton, &QAbstractButton::clicked, m_model, &JobInspectorModel::runNow);
    actions->addWidget(m_runButton);
    m_runningBadge = new RunningBadge;
    m_runningBadge->setObjectName(u"runningBadge"_s);
    actions->addWidget(m_runningBadge);
    auto* edit = new VelmoraSecondaryButton(u"編集"_s, u"pencil"_s);
    edit->setObjectName(u"editButton"_s);
    connect(edit, &QAbstractButton::clicked, m_model, &JobInspectorModel::edit);
    actions->addWidget(edit);
    // Moves the delete button to the far end, away from run and edit.
    actions->addStretch(1);
    auto* remove = new DetailPlainButton(u"trash"_s, u"削除"_s, ThemeColor::Danger, 12,
                                         VelmoraTheme::ui(13, FontWeight::Medium));
    remove->setObjectName(u"deleteButton"_s);
    // Replaces the accessible name that the button's constructor took from its title, so it must
    // come after construction. Assistive tools then announce what is deleted.
    remove->setAccessibleName(u"ジョブを削除"_s);
    connect(remove, &QAbstractButton::clicked, this, &JobInspectorView::askDelete);
    actions->addWidget(remove);
    column->addLayout(actions);

    // These come last because they use the icon, name, dot, text, badge and run button made above.
    syncHeader();
    syncRunning();
    return header;
}

// The dot's colour and the text both come from `isActive`, so they cannot contradict each other.
void JobInspectorView::syncHeader()
{
    const CronJob& job = m_model->job();
    m_headerIcon->setSymbol(JobInspectorFigures::symbol(job.jobType));
    m_name->setFullText(job.name);
    m_stateDot->setRole(job.isActive ? ThemeColor::Success : ThemeColor::TextTertiary);
    m_stateText->setText(job.isActive ? u"有効"_s : u"一時停止"_s);
}

// Asks the model, which asks the store, instead of relying on the signal having fired. The header
// is therefore right on first build too, when a run may already be under way.
void JobInspectorView::syncRunning()
{
    const bool running = m_model->isRunning();
    m_runningBadge->setVisible(running);
    // Run from the keyboard, the button has the focus back when the run ends.
    WorkFocus::set(*m_runButton, !running, true);
}

// Not tied to the clock or to history reads, so those refreshes do not disturb the scroll position
// of a long text.
void JobInspectorView::rebuildBody()
{
    replaceIn(m_bodySlot, buildBodyCard());
}

QWidget* JobInspectorView::buildBodyCard()
{
    const CronJob& job = m_model->job();
    const QString text = JobInspectorFigures::bodyText(job);
    auto* copy = new DetailPlainButton(u"doc.on.doc"_s, u"コピー"_s, ThemeColor::TextSecondary);
    copy->setObjectName(u"bodyCopyButton"_s);
    // The text is captured by value, so the button copies what its own card was built from. When
    // the job changes, the card and this button are replaced together.
    connect(copy, &QAbstractButton::clicked, this, [text] { QGuiApplication::clipboard()->setText(text); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* scroll = new BoundedTextArea(text, u"—"_s, 14, ThemeColor::TextPrimary, 144, true);
    scroll->setObjectName(u"bodyScroll"_s);
    scroll->label()->setObjectName(u"bodyText"_s);
    column->addWidget(scroll);
    // The folder is optional. Both an absent and an empty path leave the row out, so no folder
    // symbol stands without a path.
    if (job.workingDirectory && !job.workingDirectory->isEmpty()) {
        auto* folder = new QHBoxLayout;
        folder->setSpacing(7);
        folder->addWidget(DetailParts::symbol(u"folder"_s, 11, ThemeColor::TextTertiary));
        auto* path = new ElidedLabel(*job.workingDirectory, ThemeColor::TextTertiary, 1);
        path->setFont(VelmoraTheme::mono(12.5));
        path->setObjectName(u"folderPath"_s);
        folder->addWidget(path, 1);
        column->addLayout(folder);
    }
    auto* card = new VelmoraCard(content, {.title = isPrompt(job.jobType) ? u"プロンプト"_s : u"コマンド"_s,
                                           .trailing = copy});
    card->setObjectName(u"bodyCard"_s);
    return card;
}

void JobInspectorView::rebuildSchedule()
{
    replaceIn(m_scheduleSlot, buildScheduleCard());
}

// Builds the card from the model's job and clock as they are now and keeps no pointers to its
// parts, which is why it can be thrown away and made again on each change.
QWidget* JobInspectorView::buildScheduleCard()
{
    const CronJob& job = m_model->job();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(10);
    toggleRow->addWidget(DetailParts::label(u"スケジュールを有効化"_s, 14.5, ThemeColor::TextPrimary, FontWeight::Medium));
    auto* toggle = new PopoverSwitch;
    toggle->setObjectName(u"scheduleSwitch"_s);
    toggle->setAccessibleName(u"スケジュールを有効化"_s);
    // Set before the click is connected, so filling in the state cannot call `toggleSchedule`.
    toggle->setOn(job.isActive);
    // The click asks the model to change the stored job, and the model then emits `jobChanged`.
    // The card is rebuilt from the job it holds, so after a refused save the switch is back where
    // it was.
    connect(toggle, &QAbstractButton::clicked, m_model, &JobInspectorModel::toggleSchedule);
    toggleRow->addWidget(toggle);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);

    VelmoraLabel* note = DetailParts::label(
        u"今後の自動実行を有効にします。1回だけ実行する場合は「今すぐ実行」を使います。"_s, 12.5, ThemeColor::TextSecondary);
    note->setWordWrap(true);
    column->addWidget(note);

    auto* cron = new QHBoxLayout;
    cron->setSpacing(7);
    cron->addWidget(new CronCapsule(job.schedule));
    auto* description = new ElidedLabel(CronParser::describe(job.schedule), ThemeColor::TextSecondary, 1);
    description->setFont(VelmoraTheme::ui(13));
    description->setObjectName(u"cronDescription"_s);
    // The description gets the width left by the capsule and is elided there, so a long one does
    // not push the cron text aside.
    cron->addWidget(description, 1);
    column->addLayout(cron);

    // An active job without upcoming runs gets neither a list nor the paused text; the card then
    // ends with the cron line.
    if (job.isActive) {
        const QList<QDateTime> runs = JobInspectorFigures::upcomingRuns(job, m_model->now(), m_model->zone());
        if (!runs.isEmpty()) {
            auto* list = new QVBoxLayout;
            list->setSpacing(4);
            for (qsizetype i = 0; i < runs.size(); ++i) {
                auto* row = new QHBoxLayout;
                row->setSpacing(10);
                // The first run is headed 次回 and each later one その次, so three runs read 次回, その次,
                // その次.
                VelmoraLabel* label = DetailParts::label(i == 0 ? u"次回"_s : u"その次"_s, 11, ThemeColor::TextTertiary,
                                                         FontWeight::Semibold);
                // Starting from the label's own font keeps the size and weight set just above; a
                // fresh font would lose them.
                QFont font = label->font();
                font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
                label->setFont(font);
                // The two captions differ in length; one fixed width lines the times up in a
                // column.
                label->setFixedWidth(38);
                row->addWidget(label);
                VelmoraLabel* time = DetailParts::label(
                    VelmoraFormat::shortTime(runs.at(i), m_model->now(), m_model->zone()), 14, ThemeColor::TextSecondary,
                    FontWeight::Regular, true);
                time->setObjectName(u"upcomingRun"_s);
                row->addWidget(time);
                row->addStretch(1);
                list->addLayout(row);
            }
            column->addLayout(list);
        }
    } else {
        VelmoraLabel* paused = DetailParts::label(u"一時停止中 · 実行予定なし"_s, 13, ThemeColor::TextTertiary);
        paused->setObjectName(u"pausedText"_s);
        column->addWidget(paused);
    }
    auto* card = new VelmoraCard(content, {.title = u"スケジュール"_s});
    card->setObjectName(u"scheduleCard"_s);
    return card;
}

// Made once, in the constructor. The count sits in the card's trailing place, outside
// `m_historyRows`, so it survives when the rows are cleared and can simply be given a new text.
QWidget* JobInspectorView::buildHistoryCard()
{
    m_historyCount = DetailParts::label(QString(), 12, ThemeColor::TextTertiary, FontWeight::Medium);
    m_historyCount->setObjectName(u"historyCount"_s);
    auto* content = new QWidget;
    m_historyRows = new QVBoxLayout(content);
    m_historyRows->setContentsMargins(0, 0, 0, 0);
    m_historyRows->setSpacing(0);
    auto* card = new VelmoraCard(content, {.title = u"最近の実行"_s, .trailing = m_historyCount});
    card->setObjectName(u"historyCard"_s);
    return card;
}

// Rows are matched by run and not by position. If the focus is on the top row and a newer run
// arrives above it, the focus moves down with its run.
void JobInspectorView::rebuildHistory()
{
    DetailParts::rebuildKeepingFocus(m_historyRows, [this] { fillHistory(); });
}

// Adds rows without removing old ones, so it must run inside `rebuildKeepingFocus`, which empties
// the layout first.
void JobInspectorView::fillHistory()
{
    const QList<ExecutionLog>& logs = m_model->logs();
    // The number is that of the runs loaded, which the model asks the reader to limit to
    // `loadedRuns`.
    m_historyCount->setText(u"全"_s + QString::number(logs.size()) + u"件"_s);
    if (logs.isEmpty()) {
        VelmoraLabel* empty = DetailParts::label(u"実行履歴はまだありません。"_s, 13, ThemeColor::TextTertiary);
        empty->setObjectName(u"historyEmpty"_s);
        empty->setContentsMargins(0, 10, 0, 10);
        m_historyRows->addWidget(empty);
        return;
    }
    for (qsizetype i = 0; i < logs.size() && i < JobInspectorFigures::loadedRuns; ++i) {
        const ExecutionLog& log = logs.at(i);
        // Rules go between rows and not above the first: three runs have two rules.
        if (i > 0) {
            m_historyRows->addWidget(DetailParts::hairline());
        }
        auto* row = new DetailRowButton;
        row->setObjectName(u"historyRow"_s);
        // The rows share one object name, so this id is what tells them apart when the focus is
        // handed over.
        row->setProperty("runId", log.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto* dotFrame = new QWidget;
        // The dot is centred in a frame of fixed width, so the texts of all rows start at the same
        // place.
        dotFrame->setFixedWidth(17);
        auto* dotLayout = new QHBoxLayout(dotFrame);
        dotLayout->setContentsMargins(0, 0, 0, 0);
        auto* dot = new DetailDot(JobInspectorFigures::statusColor(log), 8);
        dot->setObjectName(u"runDot"_s);
        dotLayout->addWidget(dot, 0, Qt::AlignCenter);
        line->addWidget(dotFrame);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        VelmoraLabel* started = DetailParts::label(VelmoraFormat::monthDaySecond(log.startedAt, m_model->zone()), 14,
                                                   ThemeColor::TextPrimary, FontWeight::Regular, true);
        started->setObjectName(u"runStarted"_s);
        texts->addWidget(started);
        auto* detail = new QHBoxLayout;
        detail->setSpacing(7);
        auto* badge = new VelmoraBadge(toString(log.trigger));
        badge->setObjectName(u"runTrigger"_s);
        detail->addWidget(badge);
        // A run without an exit code still gets a text, but in the neutral tertiary colour and the
        // normal font; the status colour and mono digits are kept for a real code.
        VelmoraLabel* exit = log.exitCode
                                 ? DetailParts::label(JobInspectorFigures::exitText(log), 12,
                                                      JobInspectorFigures::exitColor(log), FontWeight::Regular, true)
                                 : DetailParts::label(JobInspectorFigures::exitText(log), 12, ThemeColor::TextTertiary);
        exit->setObjectName(u"runExit"_s);
        detail->addWidget(exit);
        detail->addStretch(1);
        texts->addLayout(detail);
        line->addLayout(texts);
        line->addStretch(1);
        VelmoraLabel* duration = DetailParts::label(JobInspectorFigures::durationText(log), 13,
                                                    ThemeColor::TextSecondary, FontWeight::Regular, true);
        duration->setObjectName(u"runDuration"_s);
        line->addWidget(duration);
        // `log` refers into the model's list, which the next read replaces. The lambda keeps a
        // copy, so a click on a row works on the run it shows.
        connect(row, &QAbstractButton::clicked, m_model, [this, log] { m_model->selectLog(log); });
        // Calling `menu()` creates the row's context menu as its child, so both go together. The
        // action takes the same path as a click.
        row->menu()->addAction(u"ログを表示"_s, m_model, [this, log] { m_model->selectLog(log); });
        m_historyRows->addWidget(row);
    }
}

// The labels and the heatmap are stored in members, so `syncStatistics` can update them without
// building the card again. The counts put in here are set once more at the end of that same call.
QWidget* JobInspectorView::buildHeatmapCard()
{
    const QList<ExecutionLog>& logs = m_model->logs();
    auto* trailing = new QWidget;
    auto* blobs = new QHBoxLayout(trailing);
    blobs->setContentsMargins(0, 0, 0, 0);
    blobs->setSpacing(12);
    blobs->addWidget(statBlob(JobInspectorFigures::successCount(logs), ThemeColor::Success, u"成功"_s, &m_successCount,
                              u"successCount"_s));
    blobs->addWidget(statBlob(JobInspectorFigures::failureCount(logs), ThemeColor::Danger, u"失敗"_s, &m_failureCount,
                              u"failureCount"_s));
    m_heatmap = new Heatmap14;
    m_heatmap->setObjectName(u"heatmap"_s);
    auto* card = new VelmoraCard(m_heatmap, {.title = u"過去14日間"_s, .trailing = trailing});
    card->setObjectName(u"heatmapCard"_s);
    return card;
}

// The average and the sparkline stay for the card's lifetime and get new values; `m_durationStats`
// is a slot that is emptied and refilled at each refresh. Both are still blank when this returns.
QWidget* JobInspectorView::buildDurationCard()
{
    m_average = DetailParts::label(QString(), 13, ThemeColor::TextSecondary, FontWeight::Medium, true);
    m_average->setObjectName(u"averageDuration"_s);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(17);
    m_sparkline = new Sparkline;
    m_sparkline->setObjectName(u"sparkline"_s);
    // A fixed size leaves all further width to the figures beside it.
    m_sparkline->setFixedSize(86, 34);
    row->addWidget(m_sparkline);
    m_durationStats = new QVBoxLayout;
    row->addLayout(m_durationStats, 2);
    auto* card = new VelmoraCard(content, {.title = u"実行時間"_s, .trailing = m_average});
    card->setObjectName(u"durationCard"_s);
    return card;
}

// Creates the group when the first runs arrive, then refreshes its figures in place. Keeping the
// group is what preserves its open or closed state when the clock ticks or the history is read
// again.
void JobInspectorView::syncStatistics()
{
    const QList<ExecutionLog>& logs = m_model->logs();
    // A failed read counts as no runs too, so it also removes the group until a later read
    // succeeds.
    if (logs.isEmpty()) {
        // Gone while there is nothing to count; it comes back closed.
        DetailParts::clear(m_statsSlot);
        // Null here is the sign to build a new group next time. The pointers into the cards are
        // not reset; they must not be used until that build has assigned them again.
        m_statsGroup = nullptr;
        m_statsBody = nullptr;
        m_statsToggle = nullptr;
        return;
    }
    if (!m_statsGroup) {
        m_statsGroup = new QWidget;
        m_statsGroup->setObjectName(u"statisticsGroup"_s);
        auto* column = new QVBoxLayout(m_statsGroup);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        m_statsToggle = new DetailPlainButton(u"chevron.right"_s, u"実行統計"_s, ThemeColor::Info, 12,
                                              VelmoraTheme::ui(14.5));
        m_statsToggle->setObjectName(u"statisticsToggle"_s);
        // The checked state of the button is the record of open or closed. A new button is
        // unchecked, which matches the body being hidden below.
        m_statsToggle->setCheckable(true);
        connect(m_statsToggle, &QAbstractButton::toggled, this, &JobInspectorView::setStatisticsOpen);
        // The alignment keeps the button at its own width, so the empty space beside it does not
        // react to clicks.
        column->addWidget(m_statsToggle, 0, Qt::AlignLeading);
        m_statsBody = new QWidget;
        m_statsBody->setObjectName(u"statisticsBody"_s);
        auto* cards = new QVBoxLayout(m_statsBody);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(16);
        cards->addWidget(buildHeatmapCard());
        cards->addWidget(buildDurationCard());
        column->addWidget(m_statsBody);
        // Hidden explicitly and before the group enters the slot, so it does not flash up, and
        // showing the parent does not reveal it.
        m_statsBody->setVisible(false);
        m_statsSlot->addWidget(m_statsGroup);
    }
    // From here on a new group and an existing one are treated alike, so a fresh one gets its
    // values in the same call.
    m_successCount->setText(QString::number(JobInspectorFigures::successCount(logs)));
    m_failureCount->setText(QString::number(JobInspectorFigures::failureCount(logs)));
    m_heatmap->setLogs(logs);
    m_heatmap->setJobActive(m_model->job().isActive);
    m_heatmap->setNow(m_model->now());
    const QList<double> series = JobInspectorFigures::durationSeries(logs);
    m_sparkline->setValues(series);
    // A line needs two points: one value gives the muted colour, two or more the accent one.
    m_sparkline->setStroke(series.size() >= 2 ? ThemeColor::Info : ThemeColor::TextTertiary, 1.5);
    m_average->setText(JobInspectorFigures::averageDurationText(logs));
    // The two figures are plain labels that cannot hold the focus, so a simple clear is enough.
    DetailParts::clear(m_durationStats);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(17);
    stats->addWidget(DetailParts::statRow(u"実行回数"_s, QString::number(logs.size()), false, u"runCount"_s));
    // This text depends on the clock, so it grows old unless `nowChanged` leads here as well.
    stats->addWidget(DetailParts::statRow(u"前回"_s, JobInspectorFigures::previousRunText(logs, m_model->now()), false,
                                          u"previousRun"_s));
    m_durationStats->addLayout(stats);
}

// Runs from the toggle's own signal, so the group exists. The toggle is connected before
// `m_statsBody` is created and must not be checked in between.
void JobInspectorView::setStatisticsOpen(bool open)
{
    m_statsToggle->setSymbol(open ? u"chevron.down"_s : u"chevron.right"_s);
    m_statsBody->setVisible(open);
}

// The question names the job as it is when asked, while `confirmDelete` passes on the job held
// when the answer comes.
void JobInspectorView::askDelete()
{
    Prompter::Alert alert{
        u"ジョブを削除"_s,
        JobInspectorFigures::deleteMessage(m_model->job()),
        {{u"キャンセル"_s, Prompter::ButtonRole::Cancel}, {u"削除"_s, Prompter::ButtonRole::Destructive}},
    };
    // The index is the place in the button list above: 0 cancels, 1 deletes, so reordering the
    // buttons changes what this does. The guarded pointer covers an answer that arrives after the
    // view, and the model with it, has been destroyed.
    m_prompter.alert(this, alert, [model = QPointer<JobInspectorModel>(m_model)](int index) {
        if (model && index == 1) {
            model->confirmDelete();
        }
    });
}

// Called when a run is selected and also when the selection is cleared. In the second case the
// sheet is already closing and there is nothing to do.
void JobInspectorView::presentLogSheet()
{
    const std::optional<ExecutionLog>& selected = m_model->selectedLog();
    if (!selected) {
        return;
    }
    if (m_logSheet) {
        // A fresh sheet per run: a reused one would keep the former run's reads.
        m_logSheet->disconnect(this);
        // Had the connection not been cut first, closing would emit `finished` and clear the
        // selection. `selected` refers to that very optional, so it would be empty when the new
        // sheet reads it below.
        m_logSheet->close();
        m_logSheet->deleteLater();
    }
    // The parent is the window and not this view, so the sheet is modal to the whole window.
    m_logSheet = new LogDetailDialog(*selected, m_model->job().name, m_clock, m_model->reader(), window());
    m_logSheet->setWindowModality(Qt::WindowModal);
    m_logSheet->setAttribute(Qt::WA_DeleteOnClose);
    SheetFocus::returnOnClose(*m_logSheet);
    // The raw pointer is compared and never followed. A late signal from an earlier sheet does not
    // match `m_logSheet` and so leaves the newer selection alone.
    connect(m_logSheet, &QDialog::finished, this, [this, sheet = m_logSheet.data()] {
        if (m_logSheet == sheet) {
            m_model->clearSelectedLog();
        }
    });
    // `open` returns at once; the end of the sheet is reported through `finished`, so that
    // connection has to be in place before.
    m_logSheet->open();
}

} // namespace velmora

/*
 * Turns the window's inputs into one evaluation and hands its parts to the cards. One path
 * evaluates at once on the calling thread; the other queues the work on a single-thread pool and
 * shows the answer when it arrives. Both take up the kept history and end in the same display
 * step, which swaps between the first-run card and the mosaic. A request counter lets queued work
 * notice that it is outdated, and an order object marks older answers as superseded.
 */
#include "ui/dashboard/DashboardPage.h"

#include "core/concurrency/WorkerRelease.h"
#include "platform/Clock.h"
#include "services/shell/BackgroundTask.h"
#include "services/shell/AppNotifications.h"
#include "ui/dashboard/AttentionCardView.h"
#include "ui/dashboard/CodexAutomationCardView.h"
#include "ui/dashboard/DashboardAdaptiveRow.h"
#include "ui/dashboard/DurationAnomalyCardView.h"
#include "ui/dashboard/FirstRunCardView.h"
#include "ui/dashboard/HeroCardView.h"
#include "ui/dashboard/ScheduleOverviewPanel.h"
#include "ui/dashboard/TopJobsCardView.h"
#include "ui/kit/ReadingOrder.h"
#include "ui/kit/ScrollFocus.h"
#include "ui/mainwindow/NextUpRibbon.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPageSpacing = 19;
constexpr int kPagePadding = 20;
// The outer row's first share leaves room for the inner pair: at 1040 the left column gets (1040 −
// 19) × 0.66 ≈ 674, above the inner breakpoint of 620. Changing one of these figures can make the
// pair stack inside a wide page.
constexpr int kOuterBreakpoint = 1040;
constexpr double kOuterShare = 0.66;
constexpr int kInnerBreakpoint = 620;
constexpr double kInnerShare = 0.5;

// What the figures read of the inputs; the rest (routines, the credit plan, the callbacks) they do not show.
bool dashboardReadsSame(const DashboardInputs& a, const DashboardInputs& b)
{
    // The clock value is compared first, so once it has moved the lists are not compared at all.
    return a.now == b.now && a.jobs == b.jobs && a.logsByJob == b.logsByJob
           && a.nextExecutionByJob == b.nextExecutionByJob && a.codexAutomations == b.codexAutomations
           && a.locale == b.locale;
}

} // namespace

// The history as the latest evaluation kept it, taken up by the next wherever that one runs.
struct DashboardPage::KeptHistory
{
    // The lock covers only the pointer's copy and its replacement, so clearing never waits for a
    // whole evaluation. The local copy keeps the old history alive meanwhile; the first
    // evaluation, or one after a clear, starts from null.
    std::shared_ptr<const DashboardModel::Evaluation> evaluate(DashboardData data)
    {
        std::shared_ptr<const DashboardHistory> previous;
        {
            const std::lock_guard lock(mutex);
            previous = state;
        }
        auto evaluation = DashboardModel::evaluate(std::move(data), previous);
        const std::lock_guard lock(mutex);
        state = evaluation->metrics.history;
        return evaluation;
    }

    // Pending evaluations must have ended first, or one of them would store its history again
    // afterwards.
    void clear()
    {
        const std::lock_guard lock(mutex);
        state.reset();
    }

    std::mutex mutex;
    std::shared_ptr<const DashboardHistory> state;
};

DashboardPage::DashboardPage(Clock& clock, AppNotifications& notifications, Workspace& workspace, QWidget* parent)
    : QScrollArea(parent)
    , m_clock(clock)
    , m_notifications(notifications)
    , m_workspace(workspace)
    , m_kept(std::make_shared<KeptHistory>())
{
    // Evaluations follow one another: each takes up the history the one before kept.
    m_pool.setMaxThreadCount(1);
    setObjectName(u"dashboardPage"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through the page.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    ScrollFocus::follow(*this);

    auto* content = new QWidget();
    content->setObjectName(u"dashboardContentWidget"_s);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kPageSpacing);

    m_hero = new HeroCardView(content);
    column->addWidget(m_hero);
    m_nextUp = new NextUpRibbon(m_clock, content);
    m_nextUp->setObjectName(u"dashboardNextUpRibbon"_s);
    m_nextUp->setUsesMaterial(false);
    connect(m_nextUp, &NextUpRibbon::entrySelected, this, &DashboardPage::openNextUpEntry);
    column->addWidget(m_nextUp);
    m_firstRun = new FirstRunCardView(content);
    column->addWidget(m_firstRun);
    m_mosaicHost = new QWidget(content);
    m_mosaicHost->setObjectName(u"mosaicHostWidget"_s);
    auto* host = new QVBoxLayout(m_mosaicHost);
    host->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_mosaicHost);
    // A null mosaic is how the page knows that the cards are not built; they are made on the first
    // evaluation that shows them.
    m_mosaic = nullptr;
    m_codex = new CodexAutomationCardView(m_workspace, content);
    column->addWidget(m_codex);
    column->addStretch(1);
    setWidget(content);
    m_mosaicHost->hide();
    // The cards are built anew as their shape changes.
    ReadingOrder::follow(*this);
}

// An update still being computed is waited for: it reads the inputs it was given, not the page, and its
// answer dies with the page.
DashboardPage::~DashboardPage()
{
    m_pool.waitForDone();
}

DashboardData DashboardPage::data(const DashboardInputs& inputs) const
{
    DashboardData values;
    values.jobs = inputs.jobs;
    values.logsByJob = inputs.logsByJob;
    values.nextExecutionByJob = inputs.nextExecutionByJob;
    values.automations = inputs.codexAutomations;
    values.now = inputs.now;
    // The clock is read here, before any work is queued, so a worker receives plain values and
    // never touches the page's clock. This reading is kept apart from the window's own clock
    // value.
    values.clockNow = m_clock.now();
    values.timeZone = m_clock.timeZone();
    values.locale = inputs.locale;
    return values;
}

// Evaluates even when nothing changed, and returns with the new figures shown. Both counters move
// first, so neither an answer on its way nor a queued request can replace them later.
void DashboardPage::setInputs(const DashboardInputs& inputs)
{
    m_order.issue(); // an update still being computed is older
    ++*m_requests;
    m_inputs = inputs;
    m_zone = m_clock.timeZone();
    m_current = true;
    ++*m_evaluations;
    showEvaluation(m_kept->evaluate(data(inputs)));
}

// Evaluates only if something the figures read has changed, the time zone included, or if the data
// was released since the last evaluation.
void DashboardPage::updateInputs(const DashboardInputs& inputs)
{
    const bool same = m_current && m_zone == m_clock.timeZone() && dashboardReadsSame(inputs, m_inputs);
    // Stored even when the figures stay the same, because the callbacks may be new and clicks read
    // them from here.
    m_inputs = inputs;
    if (same) {
        return;
    }
    m_zone = m_clock.timeZone();
    m_current = true;
    // With request 4 running and 5 and 6 queued, 5 finds the counter at 6 and returns null, and
    // only 6 is evaluated after 4.
    const quint64 request = ++*m_requests;
    // The work captures values and shared pointers but not the page; only the completion callback
    // touches the widgets.
    BackgroundTask::runNewest(
        this, m_order,
        [values = data(inputs), kept = m_kept, requests = m_requests, request,
         evaluations = m_evaluations]() mutable -> std::shared_ptr<const DashboardModel::Evaluation> {
            // Superseded while queued: the newer request evaluates, and this answer would never be shown.
            if (requests->load() != request) {
                return nullptr;
            }
            ++*evaluations;
            return kept->evaluate(std::move(values));
        },
        [this](const Outcome<std::shared_ptr<const DashboardModel::Evaluation>>& outcome) {
            // The evaluation throws nothing of its own; an allocation failure keeps the figures shown.
            if (outcome.ok() && *outcome.value) {
                showEvaluation(*outcome.value);
                emit updated();
            }
        },
        &m_pool);
}

// Waits for the computing alone; showing the answer is left to the completion callback.
void DashboardPage::waitForUpdate()
{
    m_pool.waitForDone();
}

// The order matters: requests are outdated first, so queued ones end quickly, then the pool is
// waited for, and only then is the history cleared. Jobs and callbacks stay, so visible rows can
// still be opened.
void DashboardPage::releaseData()
{
    m_order.issue();
    ++*m_requests;
    m_pool.waitForDone();
    m_inputs.logsByJob = {};
    // Makes the next update evaluate even if its inputs equal the stored ones.
    m_current = false;
    m_kept->clear();
    m_evaluation.reset();
    if (m_panel) {
        m_panel->releaseEvaluation();
    }
}

void DashboardPage::showEvaluation(std::shared_ptr<const DashboardModel::Evaluation> evaluation)
{
    // The evaluation replaced holds a copy of every figure over the whole history: freeing it would hold up
    // this thread for milliseconds, so the last hold on it leaves for a worker once the views have let go.
    std::shared_ptr<const DashboardModel::Evaluation> previous = std::exchange(m_evaluation, std::move(evaluation));
    // Declared after the pointer it moves from, so it runs before that pointer is destroyed, and
    // after every card has received its new content.
    const auto releasePrevious = qScopeGuard([&previous] { WorkerRelease::drop(std::move(previous)); });
    const DashboardModel::Evaluation& e = *m_evaluation;

    m_hero->setContent(e.heroStatus, e.heroTiles);
    m_nextUp->setEntries(e.nextUp, e.data.now);
    // Must come before the cards are filled, since this call creates them or sets their pointers
    // to null.
    showMosaic(e.showsMosaic);
    if (e.showsMosaic) {
        // The callback goes through the page, so a click uses the handler stored at that moment,
        // not the one known when the card was filled.
        const auto open = [this](const CronJob& job) { openJob(job); };
        // The panel gets a share in the whole evaluation, which is why releasing the data has to
        // ask it to let go.
        m_panel->setEvaluation(m_evaluation);
        m_durations->setContent(e.durations, open);
        m_topJobs->setContent(e.topJobs, open);
        m_attention->setContent(e.attention, open);
    } else {
        std::function<void()> action;
        if (e.data.jobs.isEmpty()) {
            action = [this] { m_notifications.post(QString::fromLatin1(notification::addJob)); };
        } else {
            // Copied because the action may be clicked after this evaluation has been replaced.
            const CronJob first = e.data.jobs.first();
            action = [this, first] { openJob(first); };
        }
        m_firstRun->setContent(e.firstRun, std::move(action));
    }
    m_codex->setContent(e.codex, e.data.now);
}

void DashboardPage::showMosaic(bool show)
{
    m_firstRun->setVisible(!show);
    // Nothing to build or remove when the mosaic's presence already matches, so the cards live on
    // from one evaluation to the next.
    if (show == (m_mosaic != nullptr)) {
        return;
    }
    if (!show) {
        m_mosaicHost->hide();
        m_mosaic->hide();
        // Unparenting takes the mosaic out of the host's layout at once, while deletion waits for
        // the event loop in case one of its cards is still handling an event. The cards are its
        // descendants and go with it, so their pointers are cleared too.
        m_mosaic->setParent(nullptr);
        m_mosaic->deleteLater();
        m_mosaic = nullptr;
        m_panel = nullptr;
        m_durations = nullptr;
        m_topJobs = nullptr;
        m_attention = nullptr;
        return;
    }
    // A new mosaic is a new panel: its inspection flag and selection start afresh.
    m_mosaic = new QWidget(m_mosaicHost);
    m_mosaic->setObjectName(u"mosaicWidget"_s);
    auto* outer = new DashboardAdaptiveRow(kOuterBreakpoint, kOuterShare, kPageSpacing, m_mosaic);
    outer->setObjectName(u"outerAdaptiveRow"_s);
    auto* left = new QWidget(m_mosaic);
    left->setObjectName(u"mosaicLeftColumn"_s);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(kPageSpacing);
    m_panel = new ScheduleOverviewPanel(left);
    leftColumn->addWidget(m_panel);
    auto* pair = new QWidget(left);
    pair->setObjectName(u"mosaicInnerRow"_s);
    auto* inner = new DashboardAdaptiveRow(kInnerBreakpoint, kInnerShare, kPageSpacing, pair);
    inner->setObjectName(u"innerAdaptiveRow"_s);
    m_durations = new DurationAnomalyCardView(pair);
    m_topJobs = new TopJobsCardView(pair);
    inner->addWidget(m_durations);
    inner->addWidget(m_topJobs);
    leftColumn->addWidget(pair);
    m_attention = new AttentionCardView(m_mosaic);
    // The order of adding decides the shares: the left column comes first and gets the larger one.
    outer->addWidget(left);
    outer->addWidget(m_attention);
    m_mosaicHost->layout()->addWidget(m_mosaic);
    m_mosaicHost->show();
}

void DashboardPage::openJob(const CronJob& job) const
{
    if (m_inputs.onOpenJob) {
        m_inputs.onOpenJob(job);
    }
}

void DashboardPage::openNextUpEntry(const QString& rowID) const
{
    // The row is looked up in the latest inputs, which may be newer than the figures shown while
    // an update is pending. A job opens like one clicked in a card, an id goes to the other
    // callback, and any other result does nothing.
    const auto target = DashboardSchedule::nextUpTarget(rowID, m_inputs.jobs);
    if (const auto* job = std::get_if<CronJob>(&target)) {
        openJob(*job);
    } else if (const auto* id = std::get_if<QString>(&target); id && m_inputs.onOpenScheduledItem) {
        m_inputs.onOpenScheduledItem(*id);
    }
}

} // namespace velmora

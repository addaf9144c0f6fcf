/*
 * Turns the job store's state into what the tray shows: the earliest next run becomes the item's
 * title, and the number of jobs sets the popover's height. start() wires this up once. After that
 * the countdown timer and queued store signals lead back to updateTitle() and updatePopoverSize(),
 * while a click on the item reaches togglePopover().
 */
#include "ui/tray/TrayController.h"

#include "core/present/tray/MenuBarPopoverMetrics.h"
#include "core/present/tray/StatusTitle.h"
#include "platform/Clock.h"
#include "services/jobs/JobStore.h"
#include "ui/tray/MenuBarPopoverView.h"
#include "ui/tray/PopoverWindow.h"
#include "ui/tray/StatusItem.h"

namespace velmora {

TrayController::TrayController(StatusItem& item, JobStore& jobs, RunHistoryStore& history, Clock& clock,
                               QObject* parent)
    : QObject(parent)
    , m_item(item)
    , m_jobs(jobs)
    , m_history(history)
    , m_clock(clock)
{
}

// Defined here because the header only forward-declares PopoverWindow, and unique_ptr needs the
// complete type to delete it.
TrayController::~TrayController() = default;

void TrayController::start()
{
    installItem();
    buildPopover();
    startCountdown();
    followJobStore();
}

void TrayController::installItem()
{
    // Connected before install(), so that nothing the item emits while installing is lost.
    connect(&m_item, &StatusItem::clicked, this, &TrayController::togglePopover);
    connect(&m_item, &StatusItem::openWindowRequested, this, &TrayController::openWindowRequested);
    connect(&m_item, &StatusItem::newJobRequested, this, &TrayController::newJobRequested);
    connect(&m_item, &StatusItem::quitRequested, this, &TrayController::quitRequested);
    m_item.install();
}

void TrayController::buildPopover()
{
    m_popover = std::make_unique<PopoverWindow>();
    updatePopoverSize();
    m_popoverView = new MenuBarPopoverView(m_jobs, m_history, m_clock);
    connect(m_popoverView, &MenuBarPopoverView::openAppRequested, this, [this] {
        m_popover->dismiss();
        emit openWindowRequested();
    });
    connect(m_popoverView, &MenuBarPopoverView::quitRequested, this, &TrayController::quitRequested);
    m_popover->setContent(m_popoverView);
}

void TrayController::startCountdown()
{
    m_countdownTimer.setInterval(countdownInterval);
    connect(&m_countdownTimer, &QTimer::timeout, this, &TrayController::updateTitle);
    m_countdownTimer.start();
    updateTitle();
}

void TrayController::followJobStore()
{
    // Both follow the store on a later pass, and both also take the current value once that way.
    connect(&m_jobs, &JobStore::nextExecutionChanged, this, &TrayController::updateTitle, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &TrayController::updateTitle, Qt::QueuedConnection);
    connect(&m_jobs, &JobStore::jobsChanged, this, &TrayController::updatePopoverSize, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &TrayController::updatePopoverSize, Qt::QueuedConnection);
}

void TrayController::updateTitle()
{
    const std::optional<JobStore::NextExecution>& next = m_jobs.nextExecution();
    const std::optional<QDateTime> date = next ? std::optional<QDateTime>(next->date) : std::nullopt;
    const QDateTime now = m_clock.now();
    m_item.setTitle(statusTitle(date, now));
    // A difference of zero already counts as due. The title goes out first, so the item shows the
    // due state until the store's queued signal calls this method again; because that call is
    // queued, a run that is still due cannot recurse here.
    if (date && now.msecsTo(*date) <= 0) {
        // The new earliest run comes back through the subscription and sets the next title.
        m_jobs.updateNextExecution();
    }
}

void TrayController::updatePopoverSize()
{
    if (m_popover) {
        m_popover->setContentSize(
            {MenuBarPopoverMetrics::width, MenuBarPopoverMetrics::height(m_jobs.jobs().size())});
    }
}

void TrayController::togglePopover()
{
    if (!m_item.hasButton() || !m_popover) {
        return;
    }
    // Store changes arrive queued, so a click can overtake one. Measuring again here makes the
    // popover open at the height of the current list.
    updatePopoverSize();
    m_popover->toggle(m_item.geometry());
}

} // namespace velmora

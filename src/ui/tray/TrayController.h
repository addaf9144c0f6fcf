#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace velmora {

class Clock;
class JobStore;
class MenuBarPopoverView;
class PopoverWindow;
class RunHistoryStore;
class StatusItem;

/**
 * The application's presence in the tray: it installs the status item, builds the popover, keeps the
 * item's title counting down to the earliest next run and the popover sized to the job list, and opens
 * the popover under the item when it is clicked. What the item's menu and the popover's buttons ask for
 * comes out as signals; the popover is already closed when openWindowRequested arrives from it.
 */
class TrayController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds countdownInterval = std::chrono::seconds(30);

    /** Every argument must outlive the controller. Creating it shows nothing; start() does. */
    TrayController(StatusItem& item, JobStore& jobs, RunHistoryStore& history, Clock& clock,
                   QObject* parent = nullptr);
    ~TrayController() override;

    /** Installs the item, builds the popover, sets the first title and starts the countdown. Call once. */
    void start();

    /** The countdown's work: the title for the earliest next run; a run already due is recomputed. */
    void updateTitle();
    void updatePopoverSize();
    /** Opens the popover under the item, or closes it; nothing without a tray button. */
    void togglePopover();

    PopoverWindow* popover() const { return m_popover.get(); }
    MenuBarPopoverView* popoverView() const { return m_popoverView; }
    const QTimer& countdownTimer() const { return m_countdownTimer; }

signals:
    /** The item's "Open" entry, or the popover's failure badge or open button. */
    void openWindowRequested();
    void newJobRequested();
    void quitRequested();

private:
    void installItem();
    void buildPopover();
    void startCountdown();
    void followJobStore();

    StatusItem& m_item;
    JobStore& m_jobs;
    RunHistoryStore& m_history;
    Clock& m_clock;
    QTimer m_countdownTimer;
    std::unique_ptr<PopoverWindow> m_popover;
    MenuBarPopoverView* m_popoverView = nullptr;
};

} // namespace velmora

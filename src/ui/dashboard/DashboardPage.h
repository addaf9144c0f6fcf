#pragma once

#include "core/present/dashboard/DashboardModel.h"
#include "services/shell/NewestWins.h"
#include "ui/dashboard/DashboardInputs.h"

#include <QScrollArea>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <memory>

namespace velmora {

class AppNotifications;
class AttentionCardView;
class Clock;
class CodexAutomationCardView;
class DurationAnomalyCardView;
class FirstRunCardView;
class HeroCardView;
class NextUpRibbon;
class ScheduleOverviewPanel;
class TopJobsCardView;
class Workspace;

/**
 * The dashboard pane of the main window. The main window builds it when the overview is selected, hands
 * it every change of its state (job list, loaded runs, automations, its 10-second clock) through
 * `updateInputs` and destroys it when another pane is chosen. Each change of what the figures read computes
 * them once and hands them to long-lived cards, so the schedule panel keeps its inspection flag and
 * selection. What the figures keep of the history passes from one evaluation to the next, so an
 * evaluation goes over the runs of the lists that changed and of the last day only.
 *
 * `clock` gives the user's zone and the reading that date texts judge "today" by; `notifications` receives "velmoraAddJob"
 * from the first-run card; `workspace` serves the Codex rows' context menu.
 */
class DashboardPage : public QScrollArea
{
    Q_OBJECT

public:
    DashboardPage(Clock& clock, AppNotifications& notifications, Workspace& workspace, QWidget* parent = nullptr);
    ~DashboardPage() override;

    /** Computes the figures at once and shows them. */
    void setInputs(const DashboardInputs& inputs);
    /**
     * Computes the figures on a worker, weeks of runs taking long enough to stall the window, and shows
     * them when they come, unless a later change came first; until then the page shows what it showed.
     * Inputs the figures read the same as before (a change of the window's selection, search or sort)
     * compute nothing. One evaluation runs at a time; one that a later change supersedes before it
     * starts does not run.
     */
    void updateInputs(const DashboardInputs& inputs);
    /** Blocks until the figures being computed are done; they are still shown through the event loop. */
    void waitForUpdate();
    /**
     * Drops the runs the page holds and keeps what it shows, for a hidden window; hovering the schedule
     * shows nothing until the next change.
     */
    void releaseData();
    const DashboardInputs& inputs() const { return m_inputs; }
    /** The figures shown, or null before the first and after `releaseData`. */
    std::shared_ptr<const DashboardModel::Evaluation> evaluation() const { return m_evaluation; }
    /** How many evaluations have run (on the main thread or a worker). */
    int evaluationCount() const { return m_evaluations->load(); }
    /** The one worker evaluations run on. */
    QThreadPool& evaluationPool() { return m_pool; }

    /** Routes a next-up selection: a job to `onOpenJob`, anything else to `onOpenScheduledItem`. */
    void openNextUpEntry(const QString& rowID) const;

    HeroCardView* heroCard() const { return m_hero; }
    /** The soonest runs under the hero card; hidden without entries. */
    NextUpRibbon* nextUpRibbon() const { return m_nextUp; }
    FirstRunCardView* firstRunCard() const { return m_firstRun; }
    /** The card mosaic; hidden while no run is loaded. */
    QWidget* mosaic() const { return m_mosaic; }
    /** The schedule panel of the mosaic on screen, or null while the first-run card shows. */
    ScheduleOverviewPanel* schedulePanel() const { return m_panel; }

signals:
    /** Figures computed by `updateInputs` are shown. */
    void updated();

private:
    struct KeptHistory;

    void showEvaluation(std::shared_ptr<const DashboardModel::Evaluation> evaluation);
    DashboardData data(const DashboardInputs& inputs) const;
    void showMosaic(bool show);
    void openJob(const CronJob& job) const;

    Clock& m_clock;
    AppNotifications& m_notifications;
    Workspace& m_workspace;
    DashboardInputs m_inputs;
    std::shared_ptr<const DashboardModel::Evaluation> m_evaluation;
    NewestWins m_order;
    /** The latest request's number, read by the worker to skip a request superseded while queued. */
    std::shared_ptr<std::atomic<quint64>> m_requests = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<int>> m_evaluations = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<KeptHistory> m_kept;
    /** Whether the figures under way or shown are those of `m_inputs` in `m_zone`. */
    bool m_current = false;
    QTimeZone m_zone;
    QThreadPool m_pool;

    HeroCardView* m_hero;
    NextUpRibbon* m_nextUp;
    FirstRunCardView* m_firstRun;
    QWidget* m_mosaic;
    QWidget* m_mosaicHost;
    ScheduleOverviewPanel* m_panel = nullptr;
    DurationAnomalyCardView* m_durations = nullptr;
    TopJobsCardView* m_topJobs = nullptr;
    AttentionCardView* m_attention = nullptr;
    CodexAutomationCardView* m_codex;
};

} // namespace velmora

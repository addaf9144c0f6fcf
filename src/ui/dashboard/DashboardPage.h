#pragma once

#include "core/present/dashboard/DashboardModel.h"
#include "ui/dashboard/DashboardInputs.h"

#include <QScrollArea>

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
 * The dashboard pane of the main window. The main window builds it when the overview is selected,
 * calls `setInputs` at every change of its state (job list, loaded runs, automations, its 10-second
 * clock) and destroys it when another pane is chosen. Each call computes the figures once and hands
 * them to long-lived cards, so the schedule panel keeps its inspection flag and selection.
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

    void setInputs(const DashboardInputs& inputs);
    const DashboardInputs& inputs() const { return m_inputs; }
    /** The figures of the last `setInputs`, or null before the first. */
    std::shared_ptr<const DashboardModel::Evaluation> evaluation() const { return m_evaluation; }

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

private:
    void showMosaic(bool show);
    void openJob(const CronJob& job) const;

    Clock& m_clock;
    AppNotifications& m_notifications;
    Workspace& m_workspace;
    DashboardInputs m_inputs;
    std::shared_ptr<const DashboardModel::Evaluation> m_evaluation;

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

#pragma once

#include "ui/jobdetail/JobInspectorModel.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace velmora {

class Clock;
class DetailPlainButton;
class Heatmap14;
class LogDetailDialog;
class PopoverSwitch;
class Prompter;
class RunningBadge;
class Sparkline;
class VelmoraHeaderIcon;
class VelmoraElidedLabel;
class VelmoraLabel;
class VelmoraPrimaryButton;
class DetailDot;

/**
 * The detail sheet of one job: header with state and actions (run now, edit, delete after a question),
 * then what it runs, its schedule with a pause switch and the next runs, its ten newest runs, and,
 * while it has runs, the collapsible statistics. While on screen it reads the runs again every 30
 * seconds; a run picked in the history opens its log sheet. It sets no size: the presenter's sheet does.
 */
class JobInspectorView : public QWidget
{
    Q_OBJECT

public:
    JobInspectorView(const CronJob& job, const QDateTime& now, JobStore& store, RunReader reader, Clock& clock,
                     Prompter& prompter, JobInspectorModel::Actions actions, QWidget* parent = nullptr);

    JobInspectorModel& model() { return *m_model; }
    QTimer* refreshTimer() const { return m_timer; }
    /** The open run log sheet, if any. */
    LogDetailDialog* logSheet() const;
    /** The statistics group's body; null while no run is loaded. */
    QWidget* statisticsBody() const { return m_statsBody; }
    DetailPlainButton* statisticsToggle() const { return m_statsToggle; }

    /** The presenter's newer value of the same job or clock. */
    void update(const CronJob& job, const QDateTime& now);

public slots:
    /** The 30-second tick, open to tests. */
    void onRefreshTick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBodyCard();
    QWidget* buildScheduleCard();
    QWidget* buildHistoryCard();
    QWidget* buildHeatmapCard();
    QWidget* buildDurationCard();
    void syncHeader();
    void syncRunning();
    void rebuildBody();
    void rebuildSchedule();
    void rebuildHistory();
    void fillHistory();
    void syncStatistics();
    void setStatisticsOpen(bool open);
    void askDelete();
    void presentLogSheet();

    JobInspectorModel* m_model;
    Clock& m_clock;
    Prompter& m_prompter;
    QTimer* m_timer;

    VelmoraElidedLabel* m_name = nullptr;
    DetailDot* m_stateDot = nullptr;
    VelmoraLabel* m_stateText = nullptr;
    VelmoraHeaderIcon* m_headerIcon = nullptr;
    QHBoxLayout* m_identity = nullptr;
    VelmoraPrimaryButton* m_runButton = nullptr;
    RunningBadge* m_runningBadge = nullptr;

    QVBoxLayout* m_bodySlot = nullptr;
    QVBoxLayout* m_scheduleSlot = nullptr;
    QVBoxLayout* m_historyRows = nullptr;
    VelmoraLabel* m_historyCount = nullptr;
    QVBoxLayout* m_statsSlot = nullptr;
    QWidget* m_statsGroup = nullptr;
    DetailPlainButton* m_statsToggle = nullptr;
    QWidget* m_statsBody = nullptr;
    Heatmap14* m_heatmap = nullptr;
    VelmoraLabel* m_successCount = nullptr;
    VelmoraLabel* m_failureCount = nullptr;
    Sparkline* m_sparkline = nullptr;
    VelmoraLabel* m_average = nullptr;
    QVBoxLayout* m_durationStats = nullptr;

    QPointer<LogDetailDialog> m_logSheet;
};

} // namespace velmora

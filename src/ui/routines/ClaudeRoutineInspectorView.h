#pragma once

#include "ui/routines/ClaudeRoutineInspectorModel.h"

#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace velmora {

class ClaudeRoutineRunCard;
class VelmoraSecondaryButton;
class VelmoraLabel;
class Workspace;

/**
 * The read-only inspector of one Claude Code routine: header with its state and actions, the read-only
 * notice, the prompt, the definition, the run history with a judgement per run and the selected run's card.
 * Each show selects the first run (else the last run's session) and loads its events; while shown, a 10-second
 * timer reloads a run still in progress. It never changes the remote side; the only thing it writes is the
 * goal override of a run, through the store.
 *
 * The main window builds one per routine (keyed by the routine id) with its `ClaudeRoutineStore` and the
 * desktop's `Workspace`; `onClose` decides what closing means.
 */
class ClaudeRoutineInspectorView : public QWidget
{
    Q_OBJECT

public:
    /** `zone` is the user's zone (the application clock's), in which the inspector shows its dates. */
    ClaudeRoutineInspectorView(ClaudeRoutine routine, QDateTime now, QTimeZone zone, ClaudeRoutineStore& store,
                               Workspace& workspace, std::function<void()> onClose, QWidget* parent = nullptr);

    ClaudeRoutineInspectorModel& model() { return *m_model; }
    QTimer* refreshTimer() const { return m_refreshTimer; }

    static constexpr int refreshIntervalMs = 10000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildNotice();
    QWidget* buildPromptCard();
    QWidget* buildSettingsCard();
    QWidget* buildHistoryCard();
    void refresh();
    void rebuildHistory();
    void openRun(const ClaudeRoutineRun& run);

    ClaudeRoutineInspectorModel* m_model;
    Workspace& m_workspace;
    QTimer* m_refreshTimer;
    VelmoraSecondaryButton* m_openButton = nullptr;
    VelmoraLabel* m_historyCount = nullptr;
    QWidget* m_historyContent = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
    ClaudeRoutineRunCard* m_runCard = nullptr;
};

} // namespace velmora

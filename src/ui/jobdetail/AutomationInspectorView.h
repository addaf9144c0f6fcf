#pragma once

#include "ui/jobdetail/AutomationInspectorModel.h"

#include <QWidget>

class QVBoxLayout;

namespace velmora {

class DetailDot;
class VelmoraElidedLabel;
class PopoverSwitch;
class VelmoraLabel;
class Workspace;

/**
 * The read-only detail sheet of one Codex automation: header with its state, the pause switch and the
 * definition actions, then its prompt, settings, fourteen days of runs and the definition file's text.
 * Codex links are offered only where the desktop knows a handler for them. It sets no size.
 */
class AutomationInspectorView : public QWidget
{
    Q_OBJECT

public:
    AutomationInspectorView(const CodexAutomation& automation, const QDateTime& now, const QTimeZone& zone,
                            Workspace& workspace, AutomationInspectorModel::Actions actions, QWidget* parent = nullptr);

    AutomationInspectorModel& model() { return *m_model; }

    /** The presenter's newer value of the same automation or clock. */
    void update(const CodexAutomation& automation, const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPromptCard();
    QWidget* buildSettingsCard();
    QWidget* buildRunsCard(bool links);
    QWidget* buildConfigCard();
    void refresh();

    AutomationInspectorModel* m_model;
    VelmoraElidedLabel* m_name = nullptr;
    DetailDot* m_stateDot = nullptr;
    VelmoraLabel* m_stateText = nullptr;
    PopoverSwitch* m_switch = nullptr;
    QWidget* m_openDefinition = nullptr;
    QVBoxLayout* m_promptSlot = nullptr;
    QVBoxLayout* m_settingsSlot = nullptr;
    QVBoxLayout* m_runsSlot = nullptr;
    QVBoxLayout* m_configSlot = nullptr;
};

} // namespace velmora

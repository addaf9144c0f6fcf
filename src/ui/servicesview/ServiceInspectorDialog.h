#pragma once

#include "ui/servicesview/ServiceInspectorModel.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QScrollArea;
class QToolButton;

namespace velmora {

class PopoverSwitch;
class Prompter;
class ServiceFormDialog;
class ServiceGlassPanel;
class ServiceSymbol;
class VelmoraCard;
class VelmoraElidedLabel;
class VelmoraLabel;
class VelmoraLogViewer;
class VelmoraPrimaryButton;
class VelmoraSecondaryButton;
class VelmoraSpinner;

/**
 * The detail sheet of one service: state with start, stop and restart, the live log tail, the launch
 * settings with the edit form and the start-at-login switch, and the runtime facts with hide, copy and
 * remove. Window-modal, opened with open(); it closes with its close button, after a successful removal
 * and when the store's list no longer holds the service.
 */
class ServiceInspectorDialog : public QDialog
{
    Q_OBJECT

public:
    ServiceInspectorDialog(ServiceStore& store, WindowVisibility& visibility, Clock& clock, Prompter& prompter,
                           const ManagedService& service, const QString& home, QWidget* parent = nullptr,
                           ServiceInspectorModel::LogRunner runner = {});

    ServiceInspectorModel& model() const { return *m_model; }
    QTimer& logTimer() { return m_logTimer; }
    VelmoraLogViewer* logViewer() const { return m_logViewer; }
    /** The edit form while it is open. */
    ServiceFormDialog* editForm() const;
    void openEditForm();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCommandCard();
    QWidget* buildRuntimeCard();
    QWidget* metadataRow(const QString& title, VelmoraLabel** value, const char* name);
    void refresh();
    void refreshLog();
    void presentAlert(bool shown);
    void presentRemoval();
    void fitLogs();

    ServiceInspectorModel* m_model;
    Prompter& m_prompter;
    QString m_home;
    QTimer m_logTimer;
    QPointer<ServiceFormDialog> m_form;
    bool m_alertOpen = false;
    bool m_removalOpen = false;

    VelmoraElidedLabel* m_name = nullptr;
    ServiceSymbol* m_stateDot = nullptr;
    VelmoraLabel* m_state = nullptr;
    VelmoraLabel* m_port = nullptr;
    VelmoraSpinner* m_spinner = nullptr;
    VelmoraPrimaryButton* m_startButton = nullptr;
    VelmoraSecondaryButton* m_stopButton = nullptr;
    VelmoraSecondaryButton* m_restartButton = nullptr;
    VelmoraLabel* m_controlHint = nullptr;
    QScrollArea* m_scroll = nullptr;
    ServiceGlassPanel* m_detailBanner = nullptr;
    VelmoraLabel* m_detailText = nullptr;
    VelmoraCard* m_logsCard = nullptr;
    VelmoraLogViewer* m_logViewer = nullptr;
    VelmoraSecondaryButton* m_editButton = nullptr;
    VelmoraLabel* m_summary = nullptr;
    VelmoraLabel* m_directory = nullptr;
    VelmoraLabel* m_commandStopHint = nullptr;
    QToolButton* m_optionsToggle = nullptr;
    QWidget* m_options = nullptr;
    PopoverSwitch* m_loginSwitch = nullptr;
    VelmoraLabel* m_loginTitle = nullptr;
    VelmoraLabel* m_loginHelp = nullptr;
    VelmoraLabel* m_optionNote = nullptr;
    VelmoraLabel* m_lastResult = nullptr;
    VelmoraSecondaryButton* m_hideButton = nullptr;
    QToolButton* m_technicalToggle = nullptr;
    QWidget* m_technical = nullptr;
    VelmoraLabel* m_pid = nullptr;
    QWidget* m_listenersRow = nullptr;
    VelmoraLabel* m_listeners = nullptr;
    VelmoraLabel* m_exitCode = nullptr;
    VelmoraLabel* m_label = nullptr;
    QWidget* m_plistRow = nullptr;
    VelmoraLabel* m_plist = nullptr;
    VelmoraLabel* m_fullCommand = nullptr;
    VelmoraSecondaryButton* m_removeButton = nullptr;
    VelmoraLabel* m_removeStopHint = nullptr;
};

} // namespace velmora

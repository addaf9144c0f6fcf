#pragma once

#include "ui/servicesview/ServiceFormModel.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace velmora {

class FormBox;
class PopoverSwitch;
class Prompter;
class VelmoraCloseButton;
class VelmoraLabel;
class VelmoraPrimaryButton;
class VelmoraSecondaryButton;
class VelmoraSpinner;

/**
 * The sheet that registers a command as a service, imports a user LaunchAgent, or edits either (the
 * agent's XML included). Window-modal, opened with open(); it closes after a successful save, through
 * "変更を破棄" after asking, or at once while nothing changed. While the store runs an action everything
 * is disabled and nothing closes it.
 */
class ServiceFormDialog : public QDialog
{
    Q_OBJECT

public:
    ServiceFormDialog(ServiceStore& store, std::optional<ManagedService> editing, const QString& home,
                      Prompter& prompter, QWidget* parent = nullptr);

    ServiceFormModel& model() const { return *m_model; }
    /** The close button and "キャンセル": closes when nothing changed, else asks. */
    void requestDismiss();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();
    QWidget* field(const QString& title, const QString& placeholder, QWidget* editor, const char* name);
    void bindLine(QLineEdit* edit, void (ServiceFormModel::*setter)(const QString&));
    void refresh();
    void applyInputColors();
    void saveFromKeyboard();
    void showRefusal();

    ServiceFormModel* m_model;
    Prompter& m_prompter;
    bool m_discardOpen = false;
    bool m_closing = false;
    std::optional<int> m_inputMode;

    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    /** The control that had the focus when an action disabled the sheet. */
    QPointer<QWidget> m_focusBeforeBusy;
    VelmoraCloseButton* m_closeButton = nullptr;
    QWidget* m_modeSection = nullptr;
    QList<QWidget*> m_modeCards;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    VelmoraLabel* m_portError = nullptr;
    QWidget* m_importSection = nullptr;
    QWidget* m_pickerSection = nullptr;
    QComboBox* m_picker = nullptr;
    VelmoraLabel* m_pickerHint = nullptr;
    QLineEdit* m_plistEdit = nullptr;
    QWidget* m_xmlSection = nullptr;
    QPlainTextEdit* m_xmlEdit = nullptr;
    VelmoraLabel* m_importHint = nullptr;
    QWidget* m_commandSection = nullptr;
    QLineEdit* m_directoryEdit = nullptr;
    VelmoraLabel* m_directoryError = nullptr;
    QPlainTextEdit* m_commandEdit = nullptr;
    PopoverSwitch* m_keepAliveSwitch = nullptr;
    QWidget* m_formErrorRow = nullptr;
    VelmoraLabel* m_formError = nullptr;
    VelmoraSpinner* m_spinner = nullptr;
    VelmoraLabel* m_validation = nullptr;
    VelmoraSecondaryButton* m_cancelButton = nullptr;
    VelmoraPrimaryButton* m_saveButton = nullptr;
    QList<QWidget*> m_inputs;
};

} // namespace velmora

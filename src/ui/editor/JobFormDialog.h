#pragma once

#include "core/model/CronJob.h"
#include "core/present/theme/ThemePalette.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QShortcut;
class QToolButton;

namespace velmora {

class Clock;
class EditorButton;
class FormBox;
class JobFormModel;
class JobKindCard;
class JobStore;
class NextRunsGrid;
class PopoverSwitch;
class Prompter;
class ToastCenter;
class VelmoraCloseButton;
class VelmoraElidedLabel;
class VelmoraHeaderIcon;
class VelmoraLabel;
class VelmoraPrimaryButton;
class VelmoraSecondaryButton;

/**
 * The job editor sheet: creates a job (no `job`) or edits the given one. It draws a `JobFormModel` and
 * forwards what the user does; saving goes through `store`, the success toast to `toasts`, questions and
 * the folder chooser through `prompter`. Open it window-modal with open(); it closes itself with done()
 * after a save (Accepted) or when the user leaves it (Rejected). Escape, the close button, "キャンセル"
 * and the window manager's close all ask first while there are unsaved changes.
 *
 * `clock` dates the upcoming-runs preview in its zone; the composition root passes the system clock.
 */
class JobFormDialog : public QDialog
{
    Q_OBJECT

public:
    JobFormDialog(JobStore& store, ToastCenter& toasts, Prompter& prompter, const Clock& clock,
                  std::optional<CronJob> job = std::nullopt, QWidget* parent = nullptr);
    ~JobFormDialog() override;

    JobFormModel& model() { return *m_model; }

    /** Escape and the other rejections go through the unsaved-changes guard. */
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildKindSection();
    QWidget* buildNameSection();
    QWidget* buildPromptOrCommandSection();
    QWidget* buildScheduleSection();
    QWidget* buildNextRunsSection();
    QWidget* buildPermissionSection();
    QWidget* buildWorkingDirSection();
    QWidget* buildBanner();
    QWidget* buildFooter();

    void chooseFirstHeight();
    void refresh();
    void refreshSchedule();
    void refreshNextRuns();
    void applyInputColors();
    void askToDiscard();
    void askForPermission();
    void chooseFolder();

    JobFormModel* m_model;
    Prompter& m_prompter;

    QScrollArea* m_scroll = nullptr;
    VelmoraCloseButton* m_closeButton = nullptr;
    QList<JobKindCard*> m_kindCards;
    QLineEdit* m_nameEdit = nullptr;
    FormBox* m_nameBox = nullptr;
    VelmoraLabel* m_nameError = nullptr;
    VelmoraLabel* m_promptOrCommandLabel = nullptr;
    VelmoraLabel* m_promptNote = nullptr;
    FormBox* m_promptBox = nullptr;
    QPlainTextEdit* m_promptEdit = nullptr;
    FormBox* m_commandBox = nullptr;
    QPlainTextEdit* m_commandEdit = nullptr;
    FormBox* m_scheduleBox = nullptr;
    QLineEdit* m_scheduleEdit = nullptr;
    QLabel* m_cronReadout = nullptr;
    EditorButton* m_cronToggle = nullptr;
    QWidget* m_cronEditorRow = nullptr;
    QLineEdit* m_cronEdit = nullptr;
    QWidget* m_feedbackIcon = nullptr;
    VelmoraElidedLabel* m_feedbackText = nullptr;
    QList<EditorButton*> m_presetChips;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_nextRuns = nullptr;
    VelmoraLabel* m_nextRunsSchedule = nullptr;
    VelmoraLabel* m_nextRunsEmpty = nullptr;
    NextRunsGrid* m_nextRunsGrid = nullptr;
    FormBox* m_permissionBox = nullptr;
    VelmoraLabel* m_permissionLabel = nullptr;
    VelmoraLabel* m_permissionDescription = nullptr;
    PopoverSwitch* m_permissionSwitch = nullptr;
    EditorButton* m_addFolderButton = nullptr;
    QWidget* m_folderSection = nullptr;
    FormBox* m_folderBox = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    VelmoraLabel* m_folderError = nullptr;
    QWidget* m_banner = nullptr;
    VelmoraLabel* m_bannerText = nullptr;
    VelmoraLabel* m_validationText = nullptr;
    QWidget* m_saveHint = nullptr;
    VelmoraSecondaryButton* m_cancelButton = nullptr;
    VelmoraPrimaryButton* m_saveButton = nullptr;
    QShortcut* m_keypadSave = nullptr;
    std::optional<AppearanceMode> m_inputMode;
    bool m_firstHeightChosen = false;
};

} // namespace velmora

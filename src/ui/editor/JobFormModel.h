#pragma once

#include "core/model/CronJob.h"
#include "core/present/theme/ThemePalette.h"
#include "core/schedule/NLSchedule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace velmora {

class Clock;
class JobStore;
class ToastCenter;

/**
 * The state and rules of the job editor, without widgets: the form's fields, the schedule chain (typed
 * phrase → cron text → accepted schedule → upcoming runs), the permission consent, the folder check, the
 * unsaved-changes guard and saving through the job store. The dialog draws it and forwards what the user
 * does; every setter runs its follow-up only when the value really changes. Questions (discard, consent)
 * are flags plus a signal; the view asks the user and answers through the matching method.
 */
class JobFormModel : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Edit, Add };
    enum class Feedback { Error, Interpreted, Blank, Unrecognised };

    /** The seven values a save is built from; the form is dirty when they differ from the opening ones. */
    struct Snapshot
    {
        QString name;
        CronJob::JobType jobType = CronJob::JobType::ClaudePrompt;
        QString schedule;
        QString command;
        QString prompt;
        QString workingDirectory;
        CronJob::ExecutionPermission executionPermission = CronJob::ExecutionPermission::Restricted;
        bool operator==(const Snapshot&) const = default;
    };

    /** The upcoming runs of one local calendar day, ascending. */
    struct DayGroup
    {
        QDate day;
        QList<QDateTime> runs;
        bool operator==(const DayGroup&) const = default;
    };

    static constexpr int upcomingRunCount = 10;

    /**
     * Add mode without `job`, edit mode with it; edit mode fills the form from the job at once. Runs are
     * searched and days told apart ("今日", "明日", the day cards) in the clock's zone; the clock is read
     * once per refresh of the upcoming runs and again for each day text.
     */
    JobFormModel(JobStore& store, ToastCenter& toasts, const Clock& clock, std::optional<CronJob> job = std::nullopt,
                 QObject* parent = nullptr);

    // Texts of the mode.
    Mode mode() const { return m_job ? Mode::Edit : Mode::Add; }
    const std::optional<CronJob>& editedJob() const { return m_job; }
    QString title() const;
    QString subtitle() const;
    QString headerSymbol() const;
    QString saveButtonTitle() const;

    // The form's fields.
    const QString& name() const { return m_name; }
    CronJob::JobType jobType() const { return m_jobType; }
    const QString& scheduleInput() const { return m_scheduleInput; }
    const QString& cronInput() const { return m_cronInput; }
    const QString& schedule() const { return m_schedule; }
    const std::optional<QString>& scheduleError() const { return m_scheduleError; }
    const QString& command() const { return m_command; }
    const QString& prompt() const { return m_prompt; }
    const QString& workingDirectory() const { return m_workingDirectory; }
    CronJob::ExecutionPermission executionPermission() const { return m_executionPermission; }
    bool showPermissionConfirmation() const { return m_showPermissionConfirmation; }
    const std::optional<QString>& workingDirError() const { return m_workingDirError; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool showWorkingDir() const { return m_showWorkingDir; }
    bool showCronEditor() const { return m_showCronEditor; }
    bool showUpcomingRuns() const { return m_showUpcomingRuns; }
    bool nameTouched() const { return m_nameTouched; }
    const std::optional<Snapshot>& pristine() const { return m_pristine; }
    bool showDiscardConfirmation() const { return m_showDiscardConfirmation; }
    const QList<QDateTime>& upcomingRuns() const { return m_upcomingRuns; }
    bool scheduleInputRecognized() const { return m_scheduleInputRecognized; }

    // User edits.
    void setName(const QString& name);
    /** The name field lost the focus: from now on an empty name is reported beside it. */
    void nameFocusLost();
    /** A kind card: another kind withdraws the permission first; the selected kind changes nothing. */
    void selectJobType(CronJob::JobType type);
    void setScheduleInput(const QString& text);
    void setCronInput(const QString& text);
    void applyPreset(const NLSchedule::Preset& preset);
    void toggleCronEditor();
    void openCronEditor();
    void setShowUpcomingRuns(bool shown);
    void setCommand(const QString& command);
    void setPrompt(const QString& prompt);
    /** The folder field's text; every change is checked at once. */
    void setWorkingDirectory(const QString& path);
    /** A folder picked in the chooser: written and checked even when the text is the same. */
    void chooseWorkingDirectory(const QString& path);
    void openWorkingDirSection();

    /** The permission switch: on only raises the consent question, off withdraws at once. */
    void setPermissionSwitch(bool on);
    void confirmPermission();
    void cancelPermission();

    /** Close, or ask first when there are unsaved changes. */
    void requestDismiss();
    /** The discard question's two answers. */
    void discardChanges();
    void keepEditing();

    /** Saves through the store; on success a toast and `finished(true)`, else the banner's text. */
    void save();

    // Derived state.
    Snapshot currentSnapshot() const;
    bool isDirty() const;
    bool showsNameError() const;
    std::optional<QString> validationMessage() const;
    bool isValid() const;

    Feedback feedback() const;
    /** The feedback row's text; empty for Blank. Day words are judged at the clock's current time. */
    QString feedbackText() const;
    ThemeColor feedbackColor() const;
    QString feedbackSymbol() const;
    ThemeColor cronTextColor() const;

    /** `upcomingRuns` by local calendar day. */
    QList<DayGroup> upcomingRunDayGroups() const;
    /** "今日", "明日" or the one-character weekday of a day, judged at the clock's current time. */
    QString runDayTitle(const QDate& day) const;
    /** The day card's date, "M/d". */
    QString runDaySubtitle(const QDate& day) const;
    /** One run in a day card, "HH:mm". */
    QString formatRunTime(const QDateTime& run) const;
    /** "HH:mm" today, "明日 HH:mm" tomorrow, else "EEE HH:mm" however far ahead. */
    QString formatNextRunCompact(const QDateTime& date) const;

    QString permissionLabel() const;
    QString permissionDescription() const;
    ThemeColor permissionDescriptionColor() const;
    /** The permission section's outline warns while a command job still lacks the permission. */
    bool permissionNeedsAttention() const;
    QString permissionConfirmationTitle() const;
    QString permissionConfirmationMessage() const;
    QString permissionConfirmationButton() const;
    /** The line above the prompt naming the tool that must be installed. */
    QString promptNote() const;

    static QString unrecognisedText();
    static QString folderErrorText();
    static QString discardTitle();
    static QString discardMessage();
    static QString discardConfirmTitle();
    static QString discardCancelTitle();

signals:
    /** Any field changed; the view redraws from the getters. */
    void changed();
    /** The discard question must be shown; answer with discardChanges() or keepEditing(). */
    void discardConfirmationRequested();
    /** The consent question must be shown; answer with confirmPermission() or cancelPermission(). */
    void permissionConfirmationRequested();
    /** The form is done: saved, discarded, or closed without changes. */
    void finished(bool saved);

private:
    void hydrate(const CronJob& job);
    void phraseChanged(const QString& text);
    void cronChanged(const QString& text);
    void refreshUpcomingRuns();
    void assignScheduleInput(const QString& text);
    void assignCronInput(const QString& text);
    void assignSchedule(const QString& text);
    void validateWorkingDir();
    QDate today() const;
    QTimeZone zone() const;

    JobStore& m_store;
    ToastCenter& m_toasts;
    const Clock& m_clock;
    std::optional<CronJob> m_job;

    QString m_name;
    CronJob::JobType m_jobType = CronJob::JobType::ClaudePrompt;
    QString m_scheduleInput;
    QString m_cronInput;
    QString m_schedule;
    std::optional<QString> m_scheduleError;
    QString m_command;
    QString m_prompt;
    QString m_workingDirectory;
    CronJob::ExecutionPermission m_executionPermission = CronJob::ExecutionPermission::Restricted;
    bool m_showPermissionConfirmation = false;
    std::optional<QString> m_workingDirError;
    std::optional<QString> m_errorMessage;
    bool m_showWorkingDir = false;
    bool m_showCronEditor = false;
    bool m_showUpcomingRuns = false;
    bool m_nameTouched = false;
    std::optional<Snapshot> m_pristine;
    bool m_showDiscardConfirmation = false;
    QList<QDateTime> m_upcomingRuns;
    bool m_scheduleInputRecognized = true;
};

} // namespace velmora

#pragma once

#include "core/model/CronJob.h"
#include "core/present/theme/ThemePalette.h"
#include "platform/LoginItem.h"
#include "platform/Notifier.h"
#include "services/settings/SettingsStore.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

class JobStore;
class NotificationService;
class Prompter;
class UpdateChecker;
class Workspace;

/**
 * The settings sheet's state and actions, apart from its widgets: the section shown, the notification
 * permission as last read, the cleanup of old runs, and the texts every row shows. One model lives as
 * long as one presentation of the sheet; the stores it is given outlive it, and work it started in the
 * background ends quietly when it is gone.
 */
class SettingsModel : public QObject
{
    Q_OBJECT

public:
    enum class Section { General, Notifications, Data, System };

    struct SectionInfo
    {
        Section section;
        QString rawValue;
        QString title;
        QString systemImage;
    };

    /** What the permission row offers at its trailing end. */
    enum class PermissionControl { Spinner, RequestButton, RecheckButton, GrantedLabel, UnknownLabel };

    struct PermissionRow
    {
        QString description;
        PermissionControl control = PermissionControl::Spinner;
        QString controlText; // button title or label text
        bool enabled = true;
        ThemeColor color = ThemeColor::TextSecondary;
    };

    struct Badge
    {
        QString text;
        ThemeColor color = ThemeColor::TextSecondary;
        bool operator==(const Badge&) const = default;
    };

    struct UpdateRow
    {
        QString title;
        QString detail;
        bool offersDownload = false; // else the check button
        QString buttonTitle;
        bool buttonEnabled = true;
    };

    /** Everything the sheet reaches; all of it outlives the model. */
    struct Dependencies
    {
        SettingsStore& settings;
        JobStore& jobs;
        UpdateChecker& updates;
        NotificationService& notifications;
        LoginItem& loginItem;
        Workspace& workspace;
        Prompter& prompter;
        QString databasePath;
        /** Reads the permission on a worker; empty means asking the notification service. */
        std::function<Notifier::AuthorizationStatus()> readPermission;
    };

    static const QList<SectionInfo>& sections();
    static const SectionInfo& info(Section section);
    static const QList<int>& retentionOptions();

    /** The rail's status: what runs now, else how many jobs are scheduled. */
    static Badge schedulerStatus(const QList<CronJob>& jobs, const QHash<QString, int>& runningJobCounts);
    /** Nothing read yet is the spinner; a status outside the known ones is shown neutrally, never as granted. */
    static PermissionRow permissionRow(std::optional<Notifier::AuthorizationStatus> permission, bool requesting,
                                       bool knownStatus = true);
    static Badge loginItemBadge(std::optional<LoginItem::Status> status);
    static UpdateRow updateRow(const UpdateChecker& updates);
    /** The cleanup confirmation's text before the cutoff, in the user's own locale and local time. */
    static QString cutoffText(const QDateTime& cutoff);
    static QString cleanupQuestion(const SettingsStore::CleanupPreview& preview);

    explicit SettingsModel(Dependencies dependencies, QObject* parent = nullptr);
    ~SettingsModel() override;

    /** The window alerts are shown over. */
    void setDialog(QWidget* dialog);

    Section selectedSection() const { return m_selectedSection; }
    std::optional<Notifier::AuthorizationStatus> permission() const { return m_permission; }
    std::optional<QString> permissionError() const { return m_permissionError; }
    bool requestingPermission() const { return m_requestingPermission; }
    std::optional<SettingsStore::CleanupPreview> cleanupPreview() const { return m_cleanupPreview; }
    bool cleaning() const { return m_cleaning; }
    std::optional<QString> cleanupMessage() const { return m_cleanupMessage; }
    bool cleanupFailed() const { return m_cleanupFailed; }
    QString databasePath() const { return m_deps.databasePath; }

    Badge schedulerStatus() const;
    PermissionRow permissionRow() const;
    /** Asks the login item afresh on every call. */
    Badge loginItemBadge() const;
    UpdateRow updateRow() const;
    QString retentionLabel() const;
    QString cleanupButtonTitle() const;
    QString footerText() const;

    SettingsStore& settings() { return m_deps.settings; }

    /** Switches the pane; arriving at the system section checks for updates if nothing ever did. */
    void selectSection(Section section);
    /** The sheet appeared: the first permission read and the pane's task for the section shown. */
    void appeared();
    void applicationBecameActive();

    void setLaunchAtLogin(bool enabled);
    void setNotificationsEnabled(bool enabled);
    void chooseRetention(int days);

    /** Asks for the permission, or re-checks it, then reads the status again. */
    void requestPermission();

    /** Counts the runs a cleanup would delete and, when there are any, asks before deleting them. */
    void prepareCleanup();
    void deleteLogs(const SettingsStore::CleanupPreview& confirmed);

    void revealInFinder(const QString& path);
    void revealDatabase() { revealInFinder(m_deps.databasePath); }
    void checkForUpdates();
    void download();

signals:
    /** Any state or derived text changed; views re-read what they show. */
    void changed();
    /** The selected section changed; the pane shows another block. */
    void sectionChanged();

private:
    void readPermission();
    void setPermission(Notifier::AuthorizationStatus status);
    void runPaneTask();
    void confirmCleanup(const SettingsStore::CleanupPreview& preview);

    Dependencies m_deps;
    QPointer<QWidget> m_dialog;

    Section m_selectedSection = Section::General;
    std::optional<Notifier::AuthorizationStatus> m_permission;
    std::optional<QString> m_permissionError;
    bool m_requestingPermission = false;
    std::optional<SettingsStore::CleanupPreview> m_cleanupPreview;
    bool m_cleaning = false;
    std::optional<QString> m_cleanupMessage;
    bool m_cleanupFailed = false;
};

} // namespace velmora

#pragma once

#include "services/jobs/NotificationService.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/shell/OneShotTimer.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/UpdateChecker.h"
#include "services/shell/WindowVisibility.h"
#include "ui/mainwindow/MainMenu.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace velmora {

class AppNotifications;
class ClaudeRoutineClient;
class Clock;
class DatabaseChangeSignal;
class DatabaseService;
class JobStore;
class LegacyAgentMigration;
class LoginItem;
class MainWindow;
class Notifier;
class Prompter;
class SettingsFile;
class SingleInstance;
class StatusItem;
class TerminationSignals;
class TrayController;
class VelmoraScheduler;
class WakeMonitor;
class Workspace;

/** What the application is assembled from; the composition root's caller owns every layer. */
struct ApplicationLayers
{
    Clock& clock;
    /** Already opened and migrated: a database that cannot be set up stops the process before this. */
    DatabaseService& database;
    SettingsFile& settingsFile;
    StatusItem& statusItem;
    AppNotifications& notifications;
    DatabaseChangeSignal& databaseChange;
    Notifier& notifier;
    LoginItem& loginItem;
    WakeMonitor* wakeMonitor = nullptr;
    /** The one-instance guard, already claimed; later launches ask through it to reopen the window. */
    SingleInstance* singleInstance = nullptr;
    QUrl releaseServer;
    /** The root of the Claude Code routine API, for the main window's routine client. */
    QUrl claudeRoutineApi{};
    QString launchctlPath;
    QString homePath;
    /** Nothing gives the scheduler its precise timer. */
    std::unique_ptr<OneShotTimer> schedulerTimer;
    /** The desktop's URL and file handlers; nothing means the session's own. */
    Workspace* workspace = nullptr;
    /** Alerts and folder choices of the views; nothing means window-modal dialogs. */
    Prompter* prompter = nullptr;
};

/**
 * Assembles the running application and drives its start-up: it creates the settings store, the job
 * store, the run history, the scheduler and the tray, and at start brings up the tray, the retention
 * timer, the scheduler and one update check, reloads the jobs when another process changes the database,
 * and opens the main window. It answers the menu commands, the tray's requests and reopen requests.
 * Everything keeps running with no window open; the application ends only through Quit.
 */
class Application : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retentionInterval = std::chrono::seconds(86400);
    /** The tray menu's "New Job..." asks the window for the editor this long after showing it. */
    static constexpr std::chrono::milliseconds dockNewJobDelay = std::chrono::milliseconds(300);

    explicit Application(ApplicationLayers layers, QObject* parent = nullptr);
    ~Application() override;

    /** The start-up sequence; call once, before the event loop runs. */
    void start();

    void openMainWindow();
    void openSettings();
    void runCommand(MenuCommand command);
    /** Re-reads the jobs (a failed read keeps the list), recomputes the next runs and refreshes the services. */
    void reloadJobs();
    void dockOpenWindow();
    void dockNewJob();
    /** Another launch asked for the application: shows the main window unless it is on screen. */
    void handleReopen();
    /** The retention timer's work: deletes runs older than the retention period, in the background. */
    void pruneExpiredLogs();
    /**
     * Ends the event loop at once, whatever is open: no window is asked to close, so an editor's unsaved
     * changes are dropped and nothing can cancel the quit. The work done at quit runs after the loop.
     */
    void quit();
    /** From now on each of the session's termination signals quits as quit() does. */
    void quitOn(TerminationSignals& termination);

    /** Linux has no dock icon; the requested state is only recorded. */
    void showDockIcon(bool shown) { m_dockIconShown = shown; }
    bool dockIconShown() const { return m_dockIconShown; }

    WindowVisibility& windowVisibility() { return m_windowVisibility; }
    SettingsStore& settings() { return m_settings; }
    JobStore& jobStore() { return *m_jobStore; }
    RunHistoryStore& runHistory() { return m_runHistory; }
    VelmoraScheduler& scheduler() { return *m_scheduler; }
    UpdateChecker& updateChecker() { return m_updateChecker; }
    TrayController& tray() { return *m_tray; }
    /** The one toast presenter, shown over the main window. */
    ToastCenter& toasts() { return m_toasts; }
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    const QTimer& retentionTimer() const { return m_retentionTimer; }

private:
    void connectTray();
    void startLogRetentionTimer();
    void observeDatabaseChanges();
    void rereadJobs();
    void windowWillClose();

    ApplicationLayers m_layers;
    WindowVisibility m_windowVisibility;
    NotificationService m_notificationService;
    SettingsStore m_settings;
    std::unique_ptr<LegacyAgentMigration> m_legacyMigration;
    std::unique_ptr<JobStore> m_jobStore;
    RunHistoryStore m_runHistory;
    std::unique_ptr<VelmoraScheduler> m_scheduler;
    UpdateChecker m_updateChecker;
    ToastCenter m_toasts;
    std::unique_ptr<Workspace> m_ownWorkspace;
    std::unique_ptr<Prompter> m_ownPrompter;

    std::unique_ptr<TrayController> m_tray;

    QTimer m_retentionTimer;
    /** The main window's routine store asks through it; built with that store and kept beyond the window. */
    std::unique_ptr<ClaudeRoutineClient> m_routineClient;
    std::unique_ptr<MainWindow> m_mainWindow;
    bool m_dockIconShown = false;
};

} // namespace velmora

/*
 * Builds the stores, the scheduler and the tray on the layers it is handed, then turns tray
 * requests, menu commands, database changes and reopen requests into calls on them. The background
 * work starts first; the main window is queued for the event loop and built by the first
 * openMainWindow(), while later calls only show it again. What a view has to do, such as opening
 * an editor, is posted as an application notification after the window has been asked for. Window,
 * settings and views share one WindowVisibility, one toast center and the same stores, so those
 * must outlive the window.
 */
#include "app/Application.h"

#include "core/model/AppVersion.h"
#include "platform/Clock.h"
#include "platform/DatabaseChangeSignal.h"
#include "platform/SingleInstance.h"
#include "services/shell/AppNotifications.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/launchd/LegacyAgentMigration.h"
#include "services/launchd/ServiceManager.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineClient.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/routines/SystemClaudeCredentialProvider.h"
#include "services/jobs/VelmoraScheduler.h"
#include "storage/DatabaseService.h"
#include "ui/dashboard/DashboardPage.h"
#include "ui/editor/JobFormDialog.h"
#include "ui/joblist/JobListPane.h"
#include "ui/jobdetail/AutomationInspectorView.h"
#include "ui/jobdetail/JobInspectorView.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/ToastView.h"
#include "ui/prompt/DialogPrompter.h"
#include "ui/servicesview/ServicesView.h"
#include "ui/settings/SettingsView.h"
#include "platform/linux/DesktopWorkspace.h"
#include "platform/linux/TerminationSignals.h"
#include "ui/tray/TrayController.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace velmora {

Q_LOGGING_CATEGORY(applicationLog, "com.velmora.Application")

Application::Application(ApplicationLayers layers, QObject* parent)
    : QObject(parent)
    , m_layers(std::move(layers))
    , m_notificationService(m_layers.notifier)
    , m_settings(m_layers.settingsFile, m_layers.loginItem, m_layers.clock,
                 SettingsStore::runDatabase(m_layers.database))
    , m_legacyMigration(std::make_unique<LegacyAgentMigration>(m_layers.settingsFile, m_layers.launchctlPath,
                                                               m_layers.homePath))
    , m_jobStore(std::make_unique<JobStore>(m_layers.database, m_layers.clock, m_notificationService, &m_settings,
                                            [migration = m_legacyMigration.get()] { migration->runIfNeeded(); }))
    , m_runHistory(RunHistoryStore::reads(m_layers.database))
    , m_scheduler(std::make_unique<VelmoraScheduler>(*m_jobStore, m_layers.clock, m_layers.wakeMonitor,
                                                     std::move(m_layers.schedulerTimer)))
    , m_updateChecker(m_layers.releaseServer, appVersion(), m_layers.clock)
    , m_tray(std::make_unique<TrayController>(m_layers.statusItem, *m_jobStore, m_runHistory, m_layers.clock))
{
    // Connected before start() brings the tray up, so its first request already finds a receiver.
    connectTray();
    // The application ends only through Quit; closing the main window only hides it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The guard is optional: with a null pointer the application runs, but no other launch can ask
    // for the window.
    if (m_layers.singleInstance) {
        connect(m_layers.singleInstance, &SingleInstance::reopenRequested, this, &Application::handleReopen);
    }
    // Quitting closes no window, so the frame is saved here rather than on a close. The window is
    // still null when the loop ends before the queued first opening.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_mainWindow) {
            m_mainWindow->saveFrame();
        }
        // Runs that ended while another process held the database get their last chance to be saved.
        m_jobStore->runner().saveHeldRecords();
    });
}

Application::~Application()
{
    // Windows first: their views hold references to the stores below.
    m_mainWindow.reset();
    // The tray was built on the job store and the run history; it goes while both still exist.
    m_tray.reset();
}

// A second call would connect the retention timer and the database signal again, and each change
// would then be read twice.
void Application::start()
{
    m_tray->start();
    startLogRetentionTimer();
    // Minutes before this moment are never caught up.
    m_scheduler->start();
    // Not awaited: the checker publishes its outcome for the settings view.
    m_updateChecker.check();
    observeDatabaseChanges();
    // Queued, so start() returns before the window is built and the window appears once the event
    // loop runs.
    QTimer::singleShot(0, this, &Application::openMainWindow);
}

void Application::connectTray()
{
    connect(m_tray.get(), &TrayController::openWindowRequested, this, &Application::dockOpenWindow);
    connect(m_tray.get(), &TrayController::newJobRequested, this, &Application::dockNewJob);
    connect(m_tray.get(), &TrayController::quitRequested, this, &Application::quit);
}

// Prunes once right away because the timer first fires a full interval later: 86400 seconds, so 24
// hours after this start. An application restarted daily would otherwise never prune.
void Application::startLogRetentionTimer()
{
    pruneExpiredLogs();
    m_retentionTimer.setInterval(retentionInterval);
    connect(&m_retentionTimer, &QTimer::timeout, this, &Application::pruneExpiredLogs);
    m_retentionTimer.start();
}

// Bound to the job re-read alone, not to reloadJobs(): the service store and the services view are
// handed the same signal themselves, so no services notification is posted here.
void Application::observeDatabaseChanges()
{
    connect(&m_layers.databaseChange, &DatabaseChangeSignal::changed, this, &Application::rereadJobs);
}

// Shared by the database signal and the reload command. Both steps run in this order because the
// next runs are computed from the list just read.
void Application::rereadJobs()
{
    // A failed read leaves the list as it was; the next runs are recomputed from it all the same.
    (void)m_jobStore->reload();
    m_jobStore->updateNextExecution();
}

void Application::pruneExpiredLogs()
{
    m_settings.pruneExpiredLogs();
}

// The window object survives closing and is only reset in the destructor, so everything after the
// first branch runs once per application. That keeps the connections below single; building a
// second window here would need them undone first.
void Application::openMainWindow()
{
    if (m_mainWindow) {
        showDockIcon(true);
        m_mainWindow->bringToFront();
        m_windowVisibility.set(true);
        return;
    }
    // Missing layers are filled in before anything below uses them: the job list pane dereferences
    // the workspace during this call, the factories dereference both pointers later. The member
    // owns the object, the layer only points to it.
    if (!m_layers.workspace) {
        m_ownWorkspace = std::make_unique<DesktopWorkspace>();
        m_layers.workspace = m_ownWorkspace.get();
    }
    if (!m_layers.prompter) {
        m_ownPrompter = std::make_unique<DialogPrompter>();
        m_layers.prompter = m_ownPrompter.get();
    }
    // These factories run later, whenever the window needs a view. They capture this and pass
    // members by reference, so no view may outlive the application. Each widget is created with
    // the parent it is given, which deletes it under Qt's ownership rules.
    MainWindowView::Views views;
    views.jobEditor = [this](const std::optional<CronJob>& editing, QWidget* parent) -> QDialog* {
        return new JobFormDialog(*m_jobStore, m_toasts, *m_layers.prompter, m_layers.clock, editing, parent);
    };
    views.servicesView = [this](ServiceStore& store, QWidget* parent) {
        return new ServicesView(store, m_windowVisibility, *m_layers.prompter, m_layers.clock, &m_layers.databaseChange,
                                parent);
    };
    views.dashboard = [this](const DashboardInputs& inputs, QWidget* parent) -> QWidget* {
        auto* page = new DashboardPage(m_layers.clock, m_layers.notifications, *m_layers.workspace, parent);
        page->setInputs(inputs);
        return page;
    };
    // The window knows its dashboard only as a QWidget. The cast gives null for a null pointer or
    // another widget type, and the update is then skipped; the other update and release callbacks
    // work the same way.
    views.updateDashboard = [](QWidget* dashboard, const DashboardInputs& inputs) {
        if (auto* page = qobject_cast<DashboardPage*>(dashboard)) {
            page->updateInputs(inputs);
        }
    };
    views.releaseDashboard = [](QWidget* dashboard) {
        if (auto* page = qobject_cast<DashboardPage*>(dashboard)) {
            page->releaseData();
        }
    };
    views.settings = [this](QWidget* parent) -> QDialog* {
        return new SettingsView({m_settings, *m_jobStore, m_updateChecker, m_notificationService, m_layers.loginItem,
                                 *m_layers.workspace, *m_layers.prompter, m_layers.database.dbPath(), {}},
                                parent);
    };
    views.jobInspector = [this](const CronJob& job, const QDateTime& now, MainWindowView::JobInspectorActions actions,
                                QWidget* parent) -> QWidget* {
        return new JobInspectorView(job, now, *m_jobStore, RunReader::from(m_runHistory), m_layers.clock,
                                    *m_layers.prompter, {actions.close, actions.edit, actions.remove}, parent);
    };
    views.updateJobInspector = [](QWidget* inspector, const CronJob& job, const QDateTime& now) {
        if (auto* view = qobject_cast<JobInspectorView*>(inspector)) {
            view->update(job, now);
        }
    };
    // The time zone is read from the clock when the inspector is created; later updates pass only
    // the automation and the time.
    views.automationInspector = [this](const CodexAutomation& automation, const QDateTime& now,
                                       MainWindowView::AutomationInspectorActions actions, QWidget* parent) -> QWidget* {
        return new AutomationInspectorView(automation, now, m_layers.clock.timeZone(), *m_layers.workspace,
                                           {actions.close, actions.toggle}, parent);
    };
    views.updateAutomationInspector = [](QWidget* inspector, const CodexAutomation& automation, const QDateTime& now) {
        if (auto* view = qobject_cast<AutomationInspectorView*>(inspector)) {
            view->update(automation, now);
        }
    };
    // Filled by position, so the order must match the struct: clock, toasts, history, then the
    // factories for the automation, service and routine stores, and the views.
    MainWindowView::Dependencies dependencies{
        m_layers.clock,
        m_toasts,
        m_runHistory,
        [&clock = m_layers.clock] { return std::make_unique<CodexAutomationStore>(clock); },
        [this] {
            return std::make_unique<ServiceStore>(
                ServiceManager::standard(m_layers.database, m_layers.homePath, m_layers.launchctlPath),
                &m_layers.databaseChange);
        },
        [this] {
            // The login is read at the first event request, never here.
            const QUrl api = m_layers.claudeRoutineApi.isEmpty() ? ClaudeRoutineClient::defaultBaseUrl()
                                                                 : m_layers.claudeRoutineApi;
            // The client goes into the member before the store is built on a reference to it.
            // Running this factory again replaces the client, so a store from an earlier run must
            // be gone by then.
            m_routineClient = std::make_unique<ClaudeRoutineClient>(
                api, std::make_unique<SystemClaudeCredentialProvider>(m_layers.clock, m_layers.homePath),
                m_layers.clock);
            return std::make_unique<ClaudeRoutineStore>(*m_routineClient, m_layers.settingsFile);
        },
        std::move(views),
    };
    auto* view = new MainWindowView(*m_jobStore, m_settings, m_windowVisibility, m_layers.notifications,
                                    std::move(dependencies));
    JobListPane::install(*view, m_layers.clock, *m_layers.workspace);
    velmoraToastOverlay(view, m_toasts);
    m_mainWindow = std::make_unique<MainWindow>(view, m_layers.settingsFile);
    connect(m_mainWindow.get(), &MainWindow::closed, this, &Application::windowWillClose);
    // The window's history reads leave the database's page caches full.
    connect(m_mainWindow.get(), &MainWindow::releasingMemory, this,
            [this] { m_layers.database.writer().releaseMemory(); });
    connect(m_mainWindow.get(), &MainWindow::commandTriggered, this, &Application::runCommand);
    // The window's reload goes further than the command's job re-read (connected above, so it runs first):
    // the history and the automations follow; the command's services notification refreshes the services.
    connect(m_mainWindow->action(MenuCommand::ReloadJobs), &QAction::triggered, view, [this, view] {
        // A hidden window holds no history; it reads it when it shows.
        if (m_windowVisibility.isVisible()) {
            view->refreshLogs();
        }
        if (CodexAutomationStore* automations = view->automationStore()) {
            automations->reload();
        }
    });
    connect(m_mainWindow.get(), &MainWindow::onScreenChanged, &m_windowVisibility, &WindowVisibility::set);
    showDockIcon(true);
    // Waits for the next pass of the event loop, then shows the window before reporting it
    // visible.
    QTimer::singleShot(0, this, [this] {
        m_mainWindow->bringToFront();
        m_windowVisibility.set(true);
    });
}

// Only the visibility and the recorded icon state change. The window object stays, so the next
// openMainWindow() takes its short path.
void Application::windowWillClose()
{
    m_windowVisibility.set(false);
    showDockIcon(false);
}

void Application::openSettings()
{
    openMainWindow();
    // Queued after the showing that openMainWindow() queues for a new window, so the request does
    // not overtake it.
    QTimer::singleShot(0, this, [this] { m_layers.notifications.post(QLatin1String(notification::openSettings)); });
}

void Application::runCommand(MenuCommand command)
{
    // A command without a case here falls through and does nothing.
    switch (command) {
    case MenuCommand::OpenSettings:
        openSettings();
        return;
    case MenuCommand::Quit:
        quit();
        return;
    case MenuCommand::NewJob:
        // No delay before the post: for a command from the window's own menu the window already
        // exists, and this call only raises it.
        openMainWindow();
        m_layers.notifications.post(QLatin1String(notification::addJob));
        return;
    case MenuCommand::NewService:
        openMainWindow();
        m_layers.notifications.post(QLatin1String(notification::addService));
        return;
    case MenuCommand::ReloadJobs:
        reloadJobs();
        return;
    case MenuCommand::OpenMainWindow:
        openMainWindow();
        return;
    case MenuCommand::OpenServices:
        openMainWindow();
        m_layers.notifications.post(QLatin1String(notification::openServices));
        return;
    }
}

void Application::reloadJobs()
{
    rereadJobs();
    m_layers.notifications.post(QLatin1String(notification::reloadServices));
}

void Application::dockOpenWindow()
{
    openMainWindow();
}

void Application::dockNewJob()
{
    openMainWindow();
    // Coming from the tray, the window may have been built just now and its showing is still
    // queued. The request for the editor therefore follows 300 ms later.
    QTimer::singleShot(dockNewJobDelay, this,
                       [this] { m_layers.notifications.post(QLatin1String(notification::addJob)); });
}

void Application::handleReopen()
{
    // Only the log line uses this. Qt counts a minimized window as visible, hence the separate
    // test; before the first opening the null check makes it "no".
    const bool onScreen = m_mainWindow && m_mainWindow->isVisible() && !m_mainWindow->isMinimized();
    qCInfo(applicationLog, "Another launch asked to reopen the window (window on screen: %s)",
           onScreen ? "yes" : "no");
    // Also when it is on screen: it may be covered by other windows, and the user asked to see it.
    openMainWindow();
}

void Application::quit()
{
    // Not QCoreApplication::quit(): that first asks every window to close and drops the whole quit when one
    // refuses, as an editor with changes does while it asks about them.
    QCoreApplication::exit(0);
}

// The connection ends with either object, and the number is printed only to tell such a quit from
// one chosen in the menu.
void Application::quitOn(TerminationSignals& termination)
{
    // Nobody is there to answer a question when the session ends: whatever is open, the quit goes ahead.
    connect(&termination, &TerminationSignals::received, this, [this](int signalNumber) {
        std::fprintf(stderr, "Velmora: quitting on signal %d.\n", signalNumber);
        quit();
    });
}

} // namespace velmora

#pragma once

#include "core/codex/CodexAutomation.h"
#include "core/model/CronJob.h"
#include "core/model/RunSummary.h"
#include "core/present/mainwindow/MainWindowModel.h"
#include "core/present/mainwindow/SearchMemo.h"
#include "services/shell/NewestWins.h"
#include "ui/dashboard/DashboardInputs.h"
#include "ui/mainwindow/SidebarSource.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class AppNotifications;
class ClaudeRoutineStore;
class Clock;
class CodexAutomationStore;
class JobStore;
class MainTopBar;
class NextUpRibbon;
class RunHistoryStore;
class ServicesView;
class ServiceStore;
class SettingsStore;
class ToastCenter;
class WindowVisibility;

/**
 * The main window's root. Built once by the application and kept for the life of the process, it holds
 * every piece of the window's state (destination, search, sort, selection, detail target, sheets, run
 * history, clock), owns the automation, service and routine stores from its first show on, keeps the
 * history and clock fresh while the window is visible, presents one sheet at a time and the job store's
 * error alert, answers the menu notifications, deletes jobs with an undo toast and drives the selection
 * from the keyboard.
 *
 * The list itself is `MainWindowModel` evaluated over this state: `model()` is the latest evaluation,
 * renewed after every change and announced by `modelChanged()`. Changes are coalesced to one evaluation per
 * event-loop turn, which runs on a worker (over thousands of jobs it takes longer than a frame) with the
 * newest request winning; the first one, and `flush()`, evaluate at once. Panes read `model()` and the
 * fields, and write through the setters.
 *
 * Setters compare, store and emit; handlers never run for initial values.
 */
class MainWindowView : public QWidget, public SidebarSource
{
    Q_OBJECT

public:
    /** What the detail sheet's job inspector may ask of the root. */
    struct JobInspectorActions
    {
        std::function<void()> close;
        std::function<void()> edit;
        std::function<void(const CronJob&)> remove;
    };
    struct AutomationInspectorActions
    {
        std::function<void()> close;
        std::function<void()> toggle;
    };

    /**
     * Builders of the views the root presents. An empty builder gives the plain placeholder with the
     * same arguments, until the real view exists. Builders return widgets parented to `parent`.
     */
    struct Views
    {
        /** The job editor: add mode without a job, edit mode with one. */
        std::function<QDialog*(const std::optional<CronJob>& editing, QWidget* parent)> jobEditor;
        std::function<QDialog*(QWidget* parent)> settings;
        std::function<QWidget*(const CronJob& job, const QDateTime& now, JobInspectorActions actions, QWidget* parent)>
            jobInspector;
        /** Pushes a newer job or time into an inspector built above (same job id). */
        std::function<void(QWidget* inspector, const CronJob& job, const QDateTime& now)> updateJobInspector;
        std::function<QWidget*(const CodexAutomation& automation, const QDateTime& now,
                               AutomationInspectorActions actions, QWidget* parent)>
            automationInspector;
        std::function<void(QWidget* inspector, const CodexAutomation& automation, const QDateTime& now)>
            updateAutomationInspector;
        /** The services screen, built each time the services destination is entered and deleted when left. */
        std::function<ServicesView*(ServiceStore& store, QWidget* parent)> servicesView;
        /**
         * The dashboard, built each time the overview is entered and deleted when left; while it stays,
         * every evaluation of the root hands it the new inputs through `updateDashboard`.
         */
        std::function<QWidget*(const DashboardInputs& inputs, QWidget* parent)> dashboard;
        std::function<void(QWidget* dashboard, const DashboardInputs& inputs)> updateDashboard;
        /** Lets the dashboard drop the history it holds, keeping what it shows, while the window is hidden. */
        std::function<void(QWidget* dashboard)> releaseDashboard;
    };

    /** Everything beyond the four shell references, filled by the composition root. */
    struct Dependencies
    {
        Clock& clock;
        ToastCenter& toasts;
        /** The window's run history is read through it, off the main thread. */
        RunHistoryStore& history;
        /**
         * Called once, at the first show; the stores live as long as the root. An empty automation
         * builder gives the store over the Codex home; the service and routine builders are required.
         */
        std::function<std::unique_ptr<CodexAutomationStore>()> makeAutomationStore;
        std::function<std::unique_ptr<ServiceStore>()> makeServiceStore;
        std::function<std::unique_ptr<ClaudeRoutineStore>()> makeRoutineStore;
        Views views;
    };

    static constexpr int logRefreshIntervalMs = 30'000;
    static constexpr int clockIntervalMs = 10'000;
    /** Quiet time after the window's last heavy work before freed memory is given back. */
    static constexpr int memoryReleaseDelayMs = 2'000;
    /** The last moment the search field's initial focus is taken back after an appearance. */
    static constexpr int lateFocusClearMs = 150;

    MainWindowView(JobStore& jobStore, SettingsStore& settings, WindowVisibility& visibility,
                   AppNotifications& notifications, Dependencies dependencies, QWidget* parent = nullptr);
    ~MainWindowView() override;

    // --- The model -----------------------------------------------------------------------------------
    /** The latest evaluation of the list model. */
    const MainWindowModel::Snapshot& model() const override { return m_model; }
    /** The model's input as the state stands now. */
    MainWindowModel::Input modelInput() const override;
    /** Renews the model at once, on this thread, superseding any evaluation under way. */
    void flush();

    // --- Fields (read) -------------------------------------------------------------------------------
    JobStore& jobStore() const { return m_jobStore; }
    SettingsStore& settings() const { return m_settings; }
    WindowVisibility& visibility() const { return m_visibility; }
    ToastCenter& toasts() const { return m_deps.toasts; }
    /** Null until the first show. */
    CodexAutomationStore* automationStore() const { return m_automationStore.get(); }
    /** Shared with the services view. Null until the first show. */
    ServiceStore* serviceStore() const override { return m_serviceStore.get(); }
    ClaudeRoutineStore* claudeRoutineStore() const override { return m_routineStore.get(); }

    bool showAddService() const { return m_showAddService; }
    bool showAddSheet() const { return m_showAddSheet; }
    bool showSettings() const { return m_showSettings; }
    const std::optional<CronJob>& editingJob() const { return m_editingJob; }
    const std::optional<QString>& hoveredJobID() const { return m_hoveredJobID; }
    const QString& searchText() const { return m_searchText; }
    SidebarItem sidebarItem() const override { return m_sidebarItem; }
    bool historyComplete() const override { return m_modelOverWholeHistory; }
    JobSort sort() const { return m_sort; }
    bool sortAscending() const { return m_sortAscending; }
    const std::optional<QString>& selectedItemID() const { return m_selectedItemID; }
    /** The row id whose detail sheet is open. */
    const std::optional<QString>& detailTarget() const { return m_detailTarget; }
    const std::optional<CronJob>& pendingEditJob() const { return m_pendingEditJob; }
    const RunHistory& logsByJob() const { return m_history.runs; }
    const QDateTime& clockTick() const { return m_clockTick; }
    bool searchFocused() const { return m_searchFocused; }

    // --- Fields (write) ------------------------------------------------------------------------------
    void setShowAddService(bool show);
    void setShowAddSheet(bool show);
    void setShowSettings(bool show);
    void setEditingJob(const std::optional<CronJob>& job);
    void setHoveredJobID(const std::optional<QString>& rowID);
    /** Clears the selection; a non-blank text typed on the overview moves to the all-jobs list. */
    void setSearchText(const QString& text);
    void setSidebarItem(SidebarItem item);
    void setSort(JobSort sort, bool ascending);
    /**
     * The sort control's pick: another key with its natural direction, the same key reversed. Either way
     * the selection is cleared.
     */
    void pickSort(JobSort sort);
    void setSelectedItemID(const std::optional<QString>& rowID);
    void setDetailTarget(const std::optional<QString>& rowID);
    void setSearchFocused(bool focused);

    // --- Operations ----------------------------------------------------------------------------------
    void requestAddJob();
    /** Selects the row and opens its detail sheet (rows, next-up chips, dashboard, Return). */
    void openDetail(const QString& rowID);
    /** Deletes at once, with no question; an undo toast offers the job's settings back. */
    void deleteWithUndo(const CronJob& job);
    void moveKeyboardSelection(int step);
    void openKeyboardSelection();
    /** The history, the automations and the services, none awaited. */
    void refreshData(bool forceClaude = false);
    /**
     * The top bar's reload: the jobs re-read with their next runs, then `refreshData()`. Inside the main
     * window this is the menu's reload command, which the shell wires to the same work, so the button, the
     * menu item and its key all act alike.
     */
    void reload();
    /** Starts a history load, of what changed since the history held; only the newest load publishes. */
    void refreshLogs();
    void openPendingEdit();
    void clearInitialSearchFocus();

    /** The 30-second timer's and the 10-second clock's handlers, open to tests. */
    void onLogRefreshTick();
    void onClockTick(const QDateTime& tick);

    // --- Where the panes go --------------------------------------------------------------------------
    MainTopBar* topBar() const { return m_topBar; }
    /** The top bar's search field's text input. */
    QLineEdit* searchField() const { return m_searchField; }
    /** The next-up strip above every list destination; its chips open their item's detail sheet. */
    NextUpRibbon* nextUpRibbon() const { return m_nextUp; }
    /** The stack the panes go into: the overview, the list destinations and the services, in that order. */
    QStackedWidget* paneStack() const { return m_panes; }
    /** The list destinations' area under the next-up strip. */
    QWidget* listArea() const { return m_listArea; }
    /** Puts `area` under the next-up strip in place of the list area before it, which is deleted. */
    void setListArea(QWidget* area);
    /** The services screen while the services destination is shown (and a builder exists), else null. */
    ServicesView* servicesView() const;
    /** The dashboard (or its placeholder) while the overview is shown, else null. */
    QWidget* dashboard() const { return m_dashboard.data(); }
    /** What the dashboard is handed now. */
    DashboardInputs dashboardInputs();
    /** The open sheet, if any (the detail dialog, an editor or the settings). */
    QDialog* currentSheet() const { return m_sheet; }
    QWidget* detailContent() const { return m_detailContent; }
    QMessageBox* errorAlert() const { return m_errorAlert; }

signals:
    /** `model()` was renewed. */
    void modelChanged();
    void sidebarItemChanged(velmora::SidebarItem item);
    void searchTextChanged(const QString& text);
    void sortChanged();
    void selectedItemIDChanged();
    void hoveredJobIDChanged();
    void detailTargetChanged();
    void logsByJobChanged();
    /** A run history read landed, whether or not it found anything new. */
    void logsRead();
    void clockTickChanged();
    void searchFocusedChanged(bool focused);
    void showAddServiceChanged(bool show);
    void sheetsChanged();
    /** The root, which holds the list's keys, took or lost the focus: the selected row shows which. */
    void listFocusChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Sheet { None, Detail, Editor, Settings };

    void buildLayout();
    void buildShortcuts();
    void connectStores();
    void ensureStores();
    void handleAppear();
    void onNotification(const QString& name);
    void onVisibilityChanged(bool visible);
    void onJobsPublished();
    void onAutomationsPublished();
    void onRoutinesPublished();
    void pruneAutomationSelectionIfNeeded();
    void scheduleRecompute();
    void recompute();
    void applyModel(MainWindowModel::Snapshot model, bool overWholeHistory);
    void refreshForAppearance();
    void presentSheets();
    void openSheet(Sheet kind, QDialog* dialog, std::function<void()> writeBack);
    void closeSheet(Sheet kind);
    QDialog* buildDetailDialog(const QString& rowID);
    void refreshDetailContent();
    void replaceHistory(RunHistorySnapshot history);
    void showErrorAlert();
    void updateShortcuts();
    void syncServicesPane();
    void syncOverviewPane();
    void takeFocusFromSearch();
    void focusSearch();
    bool listTakesKeys() const;

    JobStore& m_jobStore;
    SettingsStore& m_settings;
    WindowVisibility& m_visibility;
    Dependencies m_deps;

    std::unique_ptr<CodexAutomationStore> m_automationStore;
    std::unique_ptr<ServiceStore> m_serviceStore;
    std::unique_ptr<ClaudeRoutineStore> m_routineStore;

    bool m_showAddService = false;
    bool m_showAddSheet = false;
    bool m_showSettings = false;
    std::optional<CronJob> m_editingJob;
    std::optional<QString> m_hoveredJobID;
    QString m_searchText;
    /** The items' folded search texts, kept from one evaluation to the next. */
    std::shared_ptr<SearchMemo> m_searchMemo = std::make_shared<SearchMemo>();
    SidebarItem m_sidebarItem = SidebarItem::Overview;
    JobSort m_sort = JobSort::NextRun;
    bool m_sortAscending = naturalAscending(JobSort::NextRun);
    std::optional<QString> m_selectedItemID;
    std::optional<QString> m_detailTarget;
    std::optional<CronJob> m_pendingEditJob;
    RunHistorySnapshot m_history;
    // Whether m_history is a read of the database, not the little a hidden window keeps of it.
    bool m_historyLoaded = false;
    QDateTime m_clockTick;
    bool m_searchFocused = false;

    QTimer m_logRefreshTimer;
    QTimer m_clockTimer;
    QTimer m_lateFocusClear;
    QTimer m_memoryRelease;

    // The stores publish on every load; their handlers run only when the list really changed.
    QList<CronJob> m_lastJobs;
    QList<CodexAutomation> m_lastAutomations;
    QList<JobListItem::Routine> m_lastRoutines;

    // Of overlapping history loads only the newest publishes.
    NewestWins m_historyOrder;
    /** The data was read for the window's current appearance (it is cleared when the window hides). */
    bool m_appearanceRead = false;
    /** The newest read issued reads the whole history, and has not landed. */
    bool m_wholeReadUnderWay = false;
    /** The job list changed while a whole read was under way: an incremental read follows it. */
    bool m_refreshAfterRead = false;

    MainWindowModel::Snapshot m_model;
    bool m_recomputeQueued = false;
    bool m_modelEvaluated = false;
    /** The model shown was evaluated over the whole history, not a hidden window's kept runs. */
    bool m_modelOverWholeHistory = false;
    // One evaluation at a time (they share the search memo); queued ones that are no longer the newest
    // return at once without evaluating.
    QThreadPool m_modelPool;
    NewestWins m_modelOrder;
    std::shared_ptr<std::atomic<quint64>> m_modelRequests = std::make_shared<std::atomic<quint64>>(0);

    QPointer<QDialog> m_sheet;
    Sheet m_sheetKind = Sheet::None;
    bool m_sheetEditsJob = false;
    QPointer<QWidget> m_detailContent;
    QString m_detailContentID;
    QPointer<QMessageBox> m_errorAlert;

    MainTopBar* m_topBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QStackedWidget* m_panes = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_listArea = nullptr;
    QWidget* m_nextUpHolder = nullptr;
    QWidget* m_servicesHost = nullptr;
    QWidget* m_servicesPlaceholder = nullptr;
    QWidget* m_overviewHost = nullptr;
    QPointer<QWidget> m_dashboard;
    QPointer<ServicesView> m_servicesView;
    NextUpRibbon* m_nextUp = nullptr;
    QList<QShortcut*> m_navigationKeys;
};

} // namespace velmora

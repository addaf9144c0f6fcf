#include "ui/mainwindow/MainWindowView.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/present/mainwindow/JobStats.h"
#include "core/text/PlatformWording.h"
#include "platform/Clock.h"
#include "platform/MemoryRelease.h"
#include "services/codex/CodexAutomationStore.h"
#include "services/jobs/JobStore.h"
#include "services/jobs/RunHistoryStore.h"
#include "services/launchd/ServiceStore.h"
#include "services/routines/ClaudeRoutineStore.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/AppNotifications.h"
#include "services/shell/BackgroundTask.h"
#include "services/shell/ToastCenter.h"
#include "services/shell/ToastMessage.h"
#include "services/shell/WindowVisibility.h"
#include "ui/kit/AuroraBackground.h"
#include "ui/kit/SheetFocus.h"
#include "ui/kit/SheetScreenFit.h"
#include "ui/kit/VelmoraTheme.h"
#include "ui/mainwindow/MainTopBar.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/NextUpRibbon.h"
#include "ui/mainwindow/PlaceholderSheet.h"
#include "ui/mainwindow/PlaceholderView.h"
#include "ui/mainwindow/SearchField.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/servicesview/ServicesView.h"

#include <QAction>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

Q_LOGGING_CATEGORY(mainWindowViewLog, "com.velmora.MainWindowView")

namespace {

QString jobArgument(const CronJob& job)
{
    return QStringLiteral("job=") + job.id;
}

QStringList editorArguments(const std::optional<CronJob>& editing)
{
    return editing ? QStringList{QStringLiteral("mode=edit"), jobArgument(*editing)}
                   : QStringList{QStringLiteral("mode=add")};
}

QStringList inspectorArguments(const QString& kind, const QString& id, const QDateTime& now)
{
    return {kind + QLatin1Char('=') + id, QStringLiteral("now=") + now.toString(Qt::ISODateWithMs)};
}

/** A 1 px line in the theme's border colour, resolved when painted so it follows light and dark. */
class ThemeDivider : public QWidget
{
public:
    explicit ThemeDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VelmoraTheme::border(this)); }
};

/** What the list reads of the routine store's records. */
QList<JobListItem::Routine> listedRoutines(const ClaudeRoutineStore& store, const QTimeZone& zone)
{
    QList<JobListItem::Routine> listed;
    listed.reserve(store.routines().size());
    for (const ClaudeRoutine& routine : store.routines()) {
        JobListItem::Routine item;
        item.id = routine.id.rawValue();
        item.name = routine.name;
        item.enabled = routine.enabled;
        item.suspensionReason = routine.suspensionReason;
        item.scheduleDescription = routine.scheduleDescription(QLocale(), zone);
        item.prompt = routine.prompt();
        item.model = routine.model();
        if (const std::optional<QUrl> url = routine.sourceRepositoryURL()) {
            item.sourceRepositoryURL = url->toString();
        }
        item.nextRunDate = routine.nextRunDate();
        item.lastFiredDate = routine.lastFiredDate();
        const QList<ClaudeRoutineRun> runs = store.runs(routine.id);
        if (!runs.isEmpty()) {
            item.firstListedRunCreated = runs.first().createdDate();
        }
        listed.append(std::move(item));
    }
    return listed;
}

// What the rows and the sidebar read of a job's runs: the newest few for the duration figures, and the newest
// finished one for the outcome.
RunHistory newestRuns(const RunHistory& history)
{
    RunHistory kept;
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        const QList<RunSummary>& runs = *it;
        qsizetype from = std::max<qsizetype>(0, runs.size() - JobStats::seriesRuns);
        for (qsizetype i = runs.size() - 1; i >= 0; --i) {
            if (runs[i].exitCode) {
                from = std::min(from, i);
                break;
            }
        }
        if (!runs.isEmpty()) {
            kept.insert(it.key(), runs.mid(from));
        }
    }
    return kept;
}

} // namespace

MainWindowView::MainWindowView(JobStore& jobStore, SettingsStore& settings, WindowVisibility& visibility,
                               AppNotifications& notifications, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_jobStore(jobStore)
    , m_settings(settings)
    , m_visibility(visibility)
    , m_deps(std::move(dependencies))
    , m_clockTick(m_deps.clock.now())
{
    Q_ASSERT(m_deps.makeServiceStore && m_deps.makeRoutineStore);
    setObjectName(QStringLiteral("mainWindowView"));
    // The root holds the focus when nothing else should, so the arrow keys reach the list at once. It is a
    // Tab stop only while a list of rows shows, where the selected row marks it; elsewhere it would show nothing.
    setFocusPolicy(Qt::ClickFocus);

    buildLayout();
    buildShortcuts();

    m_lastJobs = m_jobStore.jobs();
    connectStores();
    connect(&notifications, &AppNotifications::posted, this, &MainWindowView::onNotification);
    connect(&m_visibility, &WindowVisibility::visibilityChanged, this, &MainWindowView::onVisibilityChanged);

    // Both fire whether or not the window is visible; the handlers decide.
    m_logRefreshTimer.setTimerType(Qt::PreciseTimer);
    m_logRefreshTimer.setInterval(logRefreshIntervalMs);
    connect(&m_logRefreshTimer, &QTimer::timeout, this, &MainWindowView::onLogRefreshTick);
    m_logRefreshTimer.start();
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    m_clockTimer.setInterval(clockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { onClockTick(m_deps.clock.now()); });
    m_clockTimer.start();
    // What the open window's work frees (a replaced history, a left dashboard, the temporaries of an
    // evaluation) stays resident in the allocator's arenas; once that work has settled it goes back to the
    // system. A closed window's release is its shell's, which hands back more.
    m_memoryRelease.setSingleShot(true);
    m_memoryRelease.setInterval(memoryReleaseDelayMs);
    connect(&m_memoryRelease, &QTimer::timeout, this, [this] {
        if (m_visibility.isVisible()) {
            QThreadPool::globalInstance()->start(&releaseFreeMemory);
        }
    });
    m_lateFocusClear.setSingleShot(true);
    m_lateFocusClear.setInterval(lateFocusClearMs);
    connect(&m_lateFocusClear, &QTimer::timeout, this, &MainWindowView::takeFocusFromSearch);

    m_modelPool.setMaxThreadCount(1);

    syncOverviewPane();
    flush();
}

// Reads still running belong to the history store, which waits for them; their answers die with us. An
// evaluation under way holds its own copy of the state; the pool waits for it.
MainWindowView::~MainWindowView() = default;

// --- Layout --------------------------------------------------------------------------------------------

void MainWindowView::buildLayout()
{
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("rootContent"));
    stack->addWidget(content);
    auto* background = new AuroraBackground(this);
    stack->addWidget(background);
    background->lower();

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new Sidebar(*this, content);
    // The root renews its model after every store publication; the other signals come before that renewal.
    connect(this, &MainWindowView::modelChanged, sidebar, &Sidebar::refresh);
    connect(this, &MainWindowView::clockTickChanged, sidebar, &Sidebar::refresh);
    connect(this, &MainWindowView::logsByJobChanged, sidebar, &Sidebar::refresh);
    connect(this, &MainWindowView::sidebarItemChanged, sidebar, &Sidebar::refreshSelection);
    connect(sidebar, &Sidebar::destinationChosen, this, [this](SidebarItem item) {
        setSidebarItem(item);
        setSelectedItemID(std::nullopt);
    });
    connect(sidebar, &Sidebar::settingsRequested, this, [this] { setShowSettings(true); });
    row->addWidget(sidebar);
    auto* divider = new QWidget(content);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, VelmoraTheme::color(ThemeColor::Border));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    auto* main = new QWidget(content);
    main->setObjectName(QStringLiteral("mainContent"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new MainTopBar(*this, main);
    m_searchField = m_topBar->searchField()->lineEdit();
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textChanged, this, &MainWindowView::setSearchText);
    column->addWidget(m_topBar);
    auto* topDivider = new ThemeDivider(main);
    topDivider->setObjectName(QStringLiteral("topBarDivider"));
    column->addWidget(topDivider);
    m_panes = new QStackedWidget(main);
    m_panes->setObjectName(QStringLiteral("paneStack"));
    m_panes->setFocusPolicy(Qt::NoFocus);
    // The overview pane holds the dashboard while its destination is shown.
    m_overviewHost = new QWidget(m_panes);
    m_overviewHost->setObjectName(QStringLiteral("overviewPane"));
    new QVBoxLayout(m_overviewHost);
    m_overviewHost->layout()->setContentsMargins(0, 0, 0, 0);
    m_panes->addWidget(m_overviewHost);
    // The list destinations: the next-up strip over the list area.
    auto* listPane = new QWidget(m_panes);
    listPane->setObjectName(QStringLiteral("listPane"));
    m_listColumn = new QVBoxLayout(listPane);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    m_nextUpHolder = new QWidget(listPane);
    m_nextUpHolder->setObjectName(QStringLiteral("nextUpHolder"));
    auto* nextUpRow = new QHBoxLayout(m_nextUpHolder);
    nextUpRow->setContentsMargins(20, 12, 20, 0);
    m_nextUp = new NextUpRibbon(m_deps.clock, m_nextUpHolder);
    connect(m_nextUp, &NextUpRibbon::entrySelected, this, &MainWindowView::openDetail);
    nextUpRow->addWidget(m_nextUp);
    // Without entries the strip takes no room, its padding included.
    m_nextUpHolder->hide();
    m_listColumn->addWidget(m_nextUpHolder);
    m_listArea = new PlaceholderView(QStringLiteral("ジョブ"), QStringLiteral("ジョブの一覧"), {}, listPane);
    m_listColumn->addWidget(m_listArea, 1);
    m_panes->addWidget(listPane);
    // The services pane holds the services screen while its destination is shown, else the placeholder.
    m_servicesHost = new QWidget(m_panes);
    m_servicesHost->setObjectName(QStringLiteral("servicesPane"));
    auto* servicesColumn = new QVBoxLayout(m_servicesHost);
    servicesColumn->setContentsMargins(0, 0, 0, 0);
    m_servicesPlaceholder =
        new PlaceholderView(QStringLiteral("サービス"), QStringLiteral("サービスの一覧"), {}, m_servicesHost);
    servicesColumn->addWidget(m_servicesPlaceholder);
    m_panes->addWidget(m_servicesHost);
    column->addWidget(m_panes, 1);
    row->addWidget(main, 1);
    connect(this, &MainWindowView::sidebarItemChanged, this, &MainWindowView::syncServicesPane);
    connect(this, &MainWindowView::sidebarItemChanged, this, &MainWindowView::syncOverviewPane);
    connect(this, &MainWindowView::modelChanged, this, [this] {
        // Its figures cover the whole history: a hidden window does not compute them at every run, and the
        // little a hidden window keeps of the history would show wrong ones until the read lands.
        if (m_dashboard && m_deps.views.dashboard && m_deps.views.updateDashboard && m_visibility.isVisible()
            && m_historyLoaded) {
            m_deps.views.updateDashboard(m_dashboard, dashboardInputs());
        }
    });
    connect(this, &MainWindowView::searchTextChanged, this, [this](const QString& text) {
        if (m_servicesView) {
            m_servicesView->setSearchText(text);
        }
    });
    connect(this, &MainWindowView::showAddServiceChanged, this, [this](bool show) {
        if (m_servicesView) {
            m_servicesView->setShowAdd(show);
        }
    });
    connect(this, &MainWindowView::sidebarItemChanged, m_panes, [this](SidebarItem item) {
        m_panes->setCurrentIndex(item == SidebarItem::Overview ? 0 : item == SidebarItem::Services ? 2 : 1);
    });
    const auto updateListStop = [this] { setFocusPolicy(listTakesKeys() ? Qt::StrongFocus : Qt::ClickFocus); };
    connect(this, &MainWindowView::modelChanged, this, updateListStop);
    connect(this, &MainWindowView::sidebarItemChanged, this, updateListStop);
    // The strip stands above the list destinations only; the overview has its own.
    connect(this, &MainWindowView::modelChanged, m_nextUp, [this] {
        const bool listShown = m_sidebarItem != SidebarItem::Overview && m_sidebarItem != SidebarItem::Services;
        m_nextUp->setEntries(listShown ? m_model.nextUp : QList<NextUpEntry>{}, m_clockTick);
        m_nextUpHolder->setVisible(!m_nextUp->entries().isEmpty());
    });
    // The search field's focus follows the field, both ways.
    connect(this, &MainWindowView::searchFocusedChanged, this, [this](bool focused) {
        if (focused && !m_searchField->hasFocus()) {
            m_searchField->setFocus(Qt::ShortcutFocusReason);
        } else if (!focused && m_searchField->hasFocus()) {
            setFocus(Qt::OtherFocusReason);
        }
    });
}

void MainWindowView::buildShortcuts()
{
    const auto add = [this](const QKeySequence& key, auto action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        m_navigationKeys.append(shortcut);
    };
    add(QKeySequence(Qt::Key_Up), [this] { moveKeyboardSelection(-1); });
    add(QKeySequence(Qt::Key_Down), [this] { moveKeyboardSelection(1); });
    add(QKeySequence(Qt::Key_Return), [this] { openKeyboardSelection(); });
    add(QKeySequence(Qt::Key_Enter), [this] { openKeyboardSelection(); });
    add(QKeySequence(Qt::Key_Escape), [this] { setSelectedItemID(std::nullopt); });
    updateShortcuts();
    // Also while the field has the focus (it keeps it), so not among the keys above.
    auto* search = new QShortcut(QKeySequence(PlatformWording::apply(QStringLiteral("⌘K"))), this);
    search->setObjectName(QStringLiteral("searchShortcut"));
    search->setContext(Qt::WindowShortcut);
    connect(search, &QShortcut::activated, this, &MainWindowView::focusSearch);
}

void MainWindowView::focusSearch()
{
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    m_searchField->selectAll();
    setSearchFocused(true);
}

void MainWindowView::setListArea(QWidget* area)
{
    QWidget* old = std::exchange(m_listArea, area);
    if (old == area) {
        return;
    }
    m_listColumn->addWidget(area, 1);
    if (old) {
        m_listColumn->removeWidget(old);
        old->deleteLater();
    }
}

void MainWindowView::updateShortcuts()
{
    // While the search field has the focus these keys belong to it.
    for (QShortcut* shortcut : std::as_const(m_navigationKeys)) {
        shortcut->setEnabled(!m_searchFocused);
    }
}

// --- Stores --------------------------------------------------------------------------------------------

void MainWindowView::connectStores()
{
    connect(&m_jobStore, &JobStore::jobsChanged, this, &MainWindowView::onJobsPublished);
    connect(&m_jobStore, &JobStore::nextExecutionByJobChanged, this, &MainWindowView::scheduleRecompute);
    connect(&m_jobStore, &JobStore::runningJobCountsChanged, this, &MainWindowView::scheduleRecompute);
    connect(&m_jobStore, &JobStore::errorChanged, this, &MainWindowView::showErrorAlert);
    connect(&m_settings, &SettingsStore::changed, this, &MainWindowView::scheduleRecompute);
}

void MainWindowView::ensureStores()
{
    if (m_automationStore) {
        return;
    }
    m_automationStore = m_deps.makeAutomationStore ? m_deps.makeAutomationStore() : nullptr;
    if (!m_automationStore) {
        m_automationStore = std::make_unique<CodexAutomationStore>(m_deps.clock);
    }
    m_lastAutomations = m_automationStore->automations();
    connect(m_automationStore.get(), &CodexAutomationStore::automationsChanged, this,
            &MainWindowView::onAutomationsPublished);
    // Building them reads nothing: the service store waits for its first refresh, the routine store for its
    // first event request.
    m_serviceStore = m_deps.makeServiceStore();
    m_routineStore = m_deps.makeRoutineStore();
    m_lastRoutines = listedRoutines(*m_routineStore, m_deps.clock.timeZone());
    connect(m_routineStore.get(), &ClaudeRoutineStore::changed, this, &MainWindowView::onRoutinesPublished);
    syncServicesPane();
}

ServicesView* MainWindowView::servicesView() const
{
    return m_servicesView.data();
}

void MainWindowView::syncServicesPane()
{
    const bool wanted = m_sidebarItem == SidebarItem::Services && m_serviceStore && m_deps.views.servicesView;
    if (wanted == !m_servicesView.isNull()) {
        return;
    }
    if (!wanted) {
        // Leaving the destination discards the screen with its sheets; the next visit starts fresh.
        delete m_servicesView.data();
        m_servicesPlaceholder->show();
        setShowAddService(false);
        return;
    }
    m_servicesView = m_deps.views.servicesView(*m_serviceStore, m_servicesHost);
    m_servicesView->setSearchText(m_searchText);
    connect(m_servicesView, &ServicesView::showAddChanged, this, &MainWindowView::setShowAddService);
    m_servicesPlaceholder->hide();
    m_servicesHost->layout()->addWidget(m_servicesView);
    m_servicesView->setShowAdd(m_showAddService);
}

void MainWindowView::syncOverviewPane()
{
    const bool wanted = m_sidebarItem == SidebarItem::Overview;
    if (wanted == !m_dashboard.isNull()) {
        return;
    }
    if (!wanted) {
        // The dashboard's own rows switch the destination from inside its handlers: it goes at the next
        // turn of the event loop, and its view state with it.
        m_dashboard->hide();
        m_dashboard->deleteLater();
        m_dashboard.clear();
        m_memoryRelease.start();
        return;
    }
    const DashboardInputs inputs = dashboardInputs();
    if (m_deps.views.dashboard) {
        m_dashboard = m_deps.views.dashboard(inputs, m_overviewHost);
    } else {
        m_dashboard = new PlaceholderView(QStringLiteral("概要"), QStringLiteral("ダッシュボード"),
                                          {QStringLiteral("now=") + inputs.now.toString(Qt::ISODateWithMs)},
                                          m_overviewHost);
    }
    m_overviewHost->layout()->addWidget(m_dashboard);
}

DashboardInputs MainWindowView::dashboardInputs()
{
    DashboardInputs inputs;
    inputs.jobs = m_jobStore.jobs();
    inputs.logsByJob = m_history.runs;
    inputs.nextExecutionByJob = m_jobStore.nextExecutionByJob();
    if (m_automationStore) {
        inputs.codexAutomations = m_automationStore->automations();
    }
    if (m_routineStore) {
        inputs.claudeRoutines = m_routineStore->routines();
        inputs.claudeRunsByRoutine = m_routineStore->runsByRoutine();
    }
    inputs.now = m_clockTick;
    inputs.claudeAgentCreditPlanName = label(m_settings.claudeAgentCreditPlan());
    inputs.claudeAgentCreditLimitUSD = m_settings.claudeAgentCreditLimitUSD();
    inputs.onOpenJob = [this](const CronJob& job) {
        setSidebarItem(SidebarItem::AllJobs);
        openDetail(QStringLiteral("job:") + job.id);
    };
    inputs.onOpenScheduledItem = [this](const QString& rowID) {
        setSidebarItem(SidebarItem::Automations);
        openDetail(rowID);
    };
    inputs.locale = QLocale();
    return inputs;
}

void MainWindowView::onJobsPublished()
{
    // The store publishes on every read, also an unchanged list; the history follows only real changes.
    // A hidden window reads it when it shows again.
    if (m_jobStore.jobs() != m_lastJobs) {
        m_lastJobs = m_jobStore.jobs();
        if (m_wholeReadUnderWay) {
            // The store's first list comes while the window's first read is under way: a second whole read would
            // hold the history twice. What changed meanwhile is read after it, from where it ends.
            m_refreshAfterRead = true;
        } else if (m_visibility.isVisible()) {
            refreshLogs();
        }
    }
    scheduleRecompute();
}

void MainWindowView::onAutomationsPublished()
{
    if (m_automationStore->automations() != m_lastAutomations) {
        m_lastAutomations = m_automationStore->automations();
        pruneAutomationSelectionIfNeeded();
    }
    scheduleRecompute();
}

void MainWindowView::onRoutinesPublished()
{
    // The store announces every event load too; the selection is pruned only when the list changed.
    QList<JobListItem::Routine> routines = listedRoutines(*m_routineStore, m_deps.clock.timeZone());
    if (routines != m_lastRoutines) {
        m_lastRoutines = std::move(routines);
        const MainWindowModel::Prune prune =
            MainWindowModel::pruneRoutineSelection(m_selectedItemID, m_detailTarget, m_lastRoutines);
        if (prune.clearSelection) {
            setSelectedItemID(std::nullopt);
        }
        if (prune.clearTarget) {
            setDetailTarget(std::nullopt);
        }
    }
    scheduleRecompute();
}

void MainWindowView::pruneAutomationSelectionIfNeeded()
{
    const MainWindowModel::Prune prune = MainWindowModel::pruneAutomationSelection(
        m_selectedItemID, m_detailTarget, m_automationStore ? m_automationStore->automations() : QList<CodexAutomation>{});
    if (prune.clearSelection) {
        setSelectedItemID(std::nullopt);
    }
    if (prune.clearTarget) {
        setDetailTarget(std::nullopt);
    }
}

// --- Model ---------------------------------------------------------------------------------------------

MainWindowModel::Input MainWindowView::modelInput() const
{
    MainWindowModel::Input input;
    input.jobs = m_jobStore.jobs();
    input.runningJobCounts = m_jobStore.runningJobCounts();
    input.nextExecutionByJob = m_jobStore.nextExecutionByJob();
    if (m_automationStore) {
        input.automations = m_automationStore->automations();
    }
    input.routines = m_lastRoutines;
    input.logsByJob = m_history.runs;
    input.clockTick = m_clockTick;
    input.searchText = m_searchText;
    input.searchMemo = m_searchMemo;
    input.sidebarItem = m_sidebarItem;
    input.sort = m_sort;
    input.sortAscending = m_sortAscending;
    input.selectedItemID = m_selectedItemID;
    input.locale = QLocale();
    input.zone = m_deps.clock.timeZone();
    return input;
}

void MainWindowView::scheduleRecompute()
{
    if (m_recomputeQueued) {
        return;
    }
    m_recomputeQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_recomputeQueued) {
            recompute();
        }
    });
}

void MainWindowView::flush()
{
    m_recomputeQueued = false;
    m_modelOrder.issue();
    ++*m_modelRequests;
    // An evaluation still on the worker uses the search memo this one updates.
    m_modelPool.waitForDone();
    m_modelEvaluated = true;
    applyModel(MainWindowModel::evaluate(modelInput()), m_historyLoaded);
}

void MainWindowView::recompute()
{
    if (!m_modelEvaluated) {
        flush();
        return;
    }
    m_recomputeQueued = false;
    const quint64 request = ++*m_modelRequests;
    BackgroundTask::runNewest(
        this, m_modelOrder,
        [input = modelInput(), requests = m_modelRequests, request] {
            // Superseded while queued: the newer request evaluates, and this answer is never read.
            return requests->load() == request ? MainWindowModel::evaluate(input) : MainWindowModel::Snapshot{};
        },
        [this, overWholeHistory = m_historyLoaded](Outcome<MainWindowModel::Snapshot> outcome) {
            if (outcome.ok()) {
                applyModel(std::move(*outcome.value), overWholeHistory);
            } else {
                qCWarning(mainWindowViewLog, "Evaluating the list failed: %s", qUtf8Printable(outcome.error));
            }
        },
        &m_modelPool);
}

void MainWindowView::applyModel(MainWindowModel::Snapshot model, bool overWholeHistory)
{
    m_modelOverWholeHistory = overWholeHistory;
    // Ten thousand items take milliseconds to free.
    WorkerRelease::drop(std::exchange(m_model, std::move(model)));
    refreshDetailContent();
    emit modelChanged();
    m_memoryRelease.start();
}

// --- Setters -------------------------------------------------------------------------------------------

void MainWindowView::setShowAddService(bool show)
{
    if (m_showAddService == show) {
        return;
    }
    m_showAddService = show;
    emit showAddServiceChanged(show);
}

void MainWindowView::setShowAddSheet(bool show)
{
    if (m_showAddSheet == show) {
        return;
    }
    m_showAddSheet = show;
    emit sheetsChanged();
    if (show) {
        presentSheets();
    } else {
        closeSheet(Sheet::Editor);
    }
}

void MainWindowView::setShowSettings(bool show)
{
    if (m_showSettings == show) {
        return;
    }
    m_showSettings = show;
    emit sheetsChanged();
    if (show) {
        presentSheets();
    } else {
        closeSheet(Sheet::Settings);
    }
}

void MainWindowView::setEditingJob(const std::optional<CronJob>& job)
{
    if (m_editingJob == job) {
        return;
    }
    const bool sameJob = m_editingJob && job && m_editingJob->id == job->id;
    m_editingJob = job;
    emit sheetsChanged();
    // The edit sheet is identified by the job: another job (or none) closes it, and the newer one opens.
    if (!sameJob && m_sheetKind == Sheet::Editor && m_sheetEditsJob) {
        closeSheet(Sheet::Editor);
    }
    if (job) {
        presentSheets();
    }
}

void MainWindowView::setHoveredJobID(const std::optional<QString>& rowID)
{
    if (m_hoveredJobID == rowID) {
        return;
    }
    m_hoveredJobID = rowID;
    emit hoveredJobIDChanged();
}

void MainWindowView::setSearchText(const QString& text)
{
    if (m_searchText == text) {
        return;
    }
    m_searchText = text;
    if (m_searchField->text() != text) {
        m_searchField->setText(text);
    }
    emit searchTextChanged(text);
    setSelectedItemID(std::nullopt);
    setSidebarItem(MainWindowModel::sidebarAfterSearchChange(m_sidebarItem, text));
    scheduleRecompute();
}

void MainWindowView::setSidebarItem(SidebarItem item)
{
    if (m_sidebarItem == item) {
        return;
    }
    m_sidebarItem = item;
    emit sidebarItemChanged(item);
    scheduleRecompute();
}

void MainWindowView::setSort(JobSort sort, bool ascending)
{
    if (m_sort == sort && m_sortAscending == ascending) {
        return;
    }
    m_sort = sort;
    m_sortAscending = ascending;
    emit sortChanged();
    scheduleRecompute();
}

void MainWindowView::pickSort(JobSort sort)
{
    const JobSortOrder order = pickJobSort({m_sort, m_sortAscending}, sort);
    setSort(order.sort, order.ascending);
    setSelectedItemID(std::nullopt);
}

void MainWindowView::setSelectedItemID(const std::optional<QString>& rowID)
{
    if (m_selectedItemID == rowID) {
        return;
    }
    m_selectedItemID = rowID;
    emit selectedItemIDChanged();
    scheduleRecompute();
}

void MainWindowView::setDetailTarget(const std::optional<QString>& rowID)
{
    if (m_detailTarget == rowID) {
        return;
    }
    const bool hadTarget = m_detailTarget.has_value();
    m_detailTarget = rowID;
    emit detailTargetChanged();
    if (hadTarget && m_sheetKind == Sheet::Detail) {
        // Another target is another sheet; none closes it. Its finish runs the pending edit.
        closeSheet(Sheet::Detail);
    }
    if (rowID) {
        presentSheets();
    }
}

void MainWindowView::setSearchFocused(bool focused)
{
    if (m_searchFocused == focused) {
        return;
    }
    m_searchFocused = focused;
    updateShortcuts();
    emit searchFocusedChanged(focused);
}

// --- Sheets --------------------------------------------------------------------------------------------

void MainWindowView::presentSheets()
{
    // One root sheet at a time: a request made while another is up waits until that one closes.
    if (m_sheet) {
        return;
    }
    if (m_detailTarget) {
        openSheet(Sheet::Detail, buildDetailDialog(*m_detailTarget), [this, id = *m_detailTarget] {
            m_detailContent = nullptr;
            m_detailContentID.clear();
            if (m_detailTarget == id) {
                m_detailTarget.reset();
                emit detailTargetChanged();
            }
            // However the sheet went (a button, Escape, the window manager), the chosen edit follows now.
            openPendingEdit();
        });
    } else if (m_editingJob || m_showAddSheet) {
        const std::optional<CronJob> editing = m_editingJob;
        QDialog* dialog = m_deps.views.jobEditor ? m_deps.views.jobEditor(editing, this) : nullptr;
        if (!dialog) {
            dialog = new PlaceholderSheet(editing ? QStringLiteral("ジョブを編集") : QStringLiteral("新規ジョブ"),
                                          QStringLiteral("ジョブの編集画面"), editorArguments(editing), this);
        }
        m_sheetEditsJob = editing.has_value();
        openSheet(Sheet::Editor, dialog, [this, editing] {
            if (!editing) {
                m_showAddSheet = false;
            } else if (m_editingJob && m_editingJob->id == editing->id) {
                m_editingJob.reset();
            }
        });
    } else if (m_showSettings) {
        QDialog* dialog = m_deps.views.settings ? m_deps.views.settings(this) : nullptr;
        if (!dialog) {
            dialog = new PlaceholderSheet(QStringLiteral("設定"), QStringLiteral("設定画面"), {}, this);
        }
        openSheet(Sheet::Settings, dialog, [this] { m_showSettings = false; });
    }
}

void MainWindowView::openSheet(Sheet kind, QDialog* dialog, std::function<void()> writeBack)
{
    m_sheet = dialog;
    m_sheetKind = kind;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    SheetScreenFit::apply(*dialog);
    // First, so a sheet presented next from the write-back takes the window from the one that closed.
    SheetFocus::returnOnClose(*dialog, this);
    // The dialog's end writes its field back, so every way of closing it counts.
    connect(dialog, &QDialog::finished, this, [this, dialog, writeBack = std::move(writeBack)] {
        if (m_sheet != dialog) {
            return;
        }
        m_sheet = nullptr;
        m_sheetKind = Sheet::None;
        dialog->deleteLater();
        writeBack();
        emit sheetsChanged();
        presentSheets();
    });
    dialog->open();
    emit sheetsChanged();
}

void MainWindowView::closeSheet(Sheet kind)
{
    if (m_sheet && m_sheetKind == kind) {
        m_sheet->done(QDialog::Rejected);
    }
}

QDialog* MainWindowView::buildDetailDialog(const QString& rowID)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("detailSheet"));
    dialog->setFixedWidth(720);
    dialog->setMinimumHeight(520);
    dialog->setMaximumHeight(940);
    dialog->resize(720, 800);
    auto* stack = new QStackedLayout(dialog);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* host = new QWidget(dialog);
    host->setObjectName(QStringLiteral("detailHost"));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(host);
    auto* background = new AuroraBackground(dialog);
    stack->addWidget(background);
    background->lower();

    m_detailContentID = rowID;
    m_detailContent = nullptr;
    const MainWindowModel::Input input = modelInput();
    if (const std::optional<CronJob> job = MainWindowModel::jobForRowID(rowID, input.jobs)) {
        JobInspectorActions actions;
        actions.close = [this] { setDetailTarget(std::nullopt); };
        actions.edit = [this, job = *job] {
            m_pendingEditJob = job;
            setDetailTarget(std::nullopt);
        };
        actions.remove = [this](const CronJob& target) { deleteWithUndo(target); };
        m_detailContent = m_deps.views.jobInspector ? m_deps.views.jobInspector(*job, m_clockTick, actions, host)
                                                    : new PlaceholderView(job->name, QStringLiteral("ジョブの詳細"),
                                                                          inspectorArguments(QStringLiteral("job"),
                                                                                             job->id, m_clockTick),
                                                                          host);
    } else if (const std::optional<CodexAutomation> automation =
                   MainWindowModel::automationForRowID(rowID, input.automations)) {
        AutomationInspectorActions actions;
        actions.close = [this] { setDetailTarget(std::nullopt); };
        actions.toggle = [this, id = automation->id] {
            // The sheet stays open; the store reloads and the inspector follows.
            if (const std::optional<CodexAutomation> current =
                    MainWindowModel::automationForRowID(JobListItem::automationRowID(id), m_automationStore->automations())) {
                m_automationStore->toggleAutomation(*current);
            }
        };
        m_detailContent = m_deps.views.automationInspector
                              ? m_deps.views.automationInspector(*automation, m_clockTick, actions, host)
                              : new PlaceholderView(automation->name, QStringLiteral("オートメーションの詳細"),
                                                    inspectorArguments(QStringLiteral("automation"), automation->id,
                                                                       m_clockTick),
                                                    host);
    }
    // A routine, or an item that is gone: the sheet shows only its background.
    if (m_detailContent) {
        column->addWidget(m_detailContent);
    }
    return dialog;
}

void MainWindowView::refreshDetailContent()
{
    // The same target keeps its inspector (and its own state) and only hears the newer values.
    if (!m_detailContent || m_sheetKind != Sheet::Detail) {
        return;
    }
    if (const std::optional<CronJob> job = MainWindowModel::jobForRowID(m_detailContentID, m_jobStore.jobs())) {
        if (m_deps.views.updateJobInspector) {
            m_deps.views.updateJobInspector(m_detailContent, *job, m_clockTick);
        } else if (auto* placeholder = qobject_cast<PlaceholderView*>(m_detailContent)) {
            placeholder->setArguments(inspectorArguments(QStringLiteral("job"), job->id, m_clockTick));
        }
    } else if (m_detailContentID.startsWith(JobListItem::jobPrefix)) {
        // Deleted elsewhere (another process, or the store directly): its inspector, whose buttons would act on
        // a job that is gone, leaves the sheet with only its background until the sheet is closed. Deleted
        // later, as this may run while one of the inspector's own handlers is on the stack.
        QWidget* gone = m_detailContent;
        m_detailContent = nullptr;
        gone->hide();
        gone->deleteLater();
    } else if (m_automationStore) {
        if (const std::optional<CodexAutomation> automation =
                MainWindowModel::automationForRowID(m_detailContentID, m_automationStore->automations())) {
            if (m_deps.views.updateAutomationInspector) {
                m_deps.views.updateAutomationInspector(m_detailContent, *automation, m_clockTick);
            } else if (auto* placeholder = qobject_cast<PlaceholderView*>(m_detailContent)) {
                placeholder->setArguments(
                    inspectorArguments(QStringLiteral("automation"), automation->id, m_clockTick));
            }
        }
    }
}

void MainWindowView::showErrorAlert()
{
    const std::optional<QString>& error = m_jobStore.error();
    if (!error) {
        if (m_errorAlert) {
            m_errorAlert->done(QMessageBox::Ok);
        }
        return;
    }
    // One box: a newer error while it is up only changes its text.
    if (m_errorAlert) {
        m_errorAlert->setText(*error);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("エラー"), *error, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("errorAlert"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    m_errorAlert = box;
    connect(box, &QDialog::finished, this, [this, box] {
        box->deleteLater();
        if (m_errorAlert == box) {
            m_errorAlert = nullptr;
        }
        // Any way of closing the alert dismisses the error.
        m_jobStore.clearError();
    });
    box->open();
}

// --- Operations ----------------------------------------------------------------------------------------

void MainWindowView::requestAddJob()
{
    setShowAddSheet(true);
}

void MainWindowView::openDetail(const QString& rowID)
{
    setSelectedItemID(rowID);
    setDetailTarget(rowID);
}

void MainWindowView::openPendingEdit()
{
    if (!m_pendingEditJob) {
        return;
    }
    const CronJob job = *m_pendingEditJob;
    m_pendingEditJob.reset();
    setEditingJob(job);
}

void MainWindowView::deleteWithUndo(const CronJob& job)
{
    if (const std::optional<JobStore::Error> error = m_jobStore.deleteJob(job)) {
        m_deps.toasts.show(ToastMessage::deleteFailedText(error->message), ToastMessage::Kind::Danger);
        return;
    }
    const QString rowID = JobListItem::jobRowID(job.id);
    if (m_selectedItemID == rowID) {
        setSelectedItemID(std::nullopt);
    }
    if (m_detailTarget == rowID) {
        setDetailTarget(std::nullopt);
    }
    // The settings are taken by value now: the undo must not depend on anything that may change later.
    QPointer<MainWindowView> self(this);
    auto undo = [self, name = job.name, schedule = job.schedule, command = job.command, kind = job.jobType,
                 prompt = job.prompt, folder = job.workingDirectory, permission = job.executionPermission] {
        if (!self) {
            return;
        }
        const std::optional<JobStore::Error> failed =
            self->m_jobStore.addJob(name, schedule, command, kind, prompt, folder, permission);
        if (!failed) {
            return;
        }
        qCWarning(mainWindowViewLog, "Restoring a deleted job failed: %s", qUtf8Printable(failed->message));
        // The undo toast is still up while this runs and closes right after; the failure follows it.
        QTimer::singleShot(0, self, [self, message = failed->message] {
            self->m_deps.toasts.show(QStringLiteral("設定を復元できませんでした：") + message,
                                     ToastMessage::Kind::Danger);
        });
    };
    m_deps.toasts.show(ToastMessage::jobDeletedText(job.name), ToastMessage::Kind::Info, std::move(undo),
                       ToastMessage::restoreJobUndoTitle());
}

// The keys act on the list as it is shown, also while a newer evaluation is under way.
void MainWindowView::moveKeyboardSelection(int step)
{
    if (const std::optional<QString> next =
            MainWindowModel::keyboardSelection(m_model.filteredItems, m_selectedItemID, step)) {
        setSelectedItemID(next);
    }
}

void MainWindowView::openKeyboardSelection()
{
    if (const std::optional<QString> row = MainWindowModel::openableSelection(m_model.filteredItems, m_selectedItemID)) {
        openDetail(*row);
    }
}

void MainWindowView::refreshData(bool forceClaude)
{
    (void)forceClaude; // the routine list is never loaded here
    refreshLogs();
    if (m_automationStore) {
        m_automationStore->reload();
    }
    if (m_serviceStore) {
        m_serviceStore->refresh();
    }
}

void MainWindowView::reload()
{
    if (auto* shell = qobject_cast<MainWindow*>(window())) {
        if (QAction* command = shell->action(MenuCommand::ReloadJobs)) {
            command->trigger();
            return;
        }
    }
    // A failed read keeps the list (the store never throws); the next runs and the rest follow regardless.
    (void)m_jobStore.reload();
    m_jobStore.updateNextExecution();
    refreshData();
}

void MainWindowView::refreshLogs()
{
    const QDateTime since = MainWindowModel::historyStart(m_deps.clock.now(), m_deps.clock.timeZone());
    m_wholeReadUnderWay = !m_historyLoaded;
    m_refreshAfterRead = false;
    m_deps.history.history(
        m_historyLoaded ? m_history : RunHistorySnapshot{}, since, this, &m_historyOrder,
        [this](const Outcome<RunHistorySnapshot>& outcome) {
            m_wholeReadUnderWay = false;
            const auto followUp = qScopeGuard([this] {
                if (std::exchange(m_refreshAfterRead, false) && m_visibility.isVisible()) {
                    refreshLogs();
                }
            });
            if (!outcome.ok()) {
                qCWarning(mainWindowViewLog, "Reading the run history failed: %s", qUtf8Printable(outcome.error));
                // A failed read shows no runs rather than older ones.
                m_historyLoaded = true;
                replaceHistory({});
                emit logsRead();
                return;
            }
            const bool wasLoaded = std::exchange(m_historyLoaded, true);
            if (wasLoaded && !outcome.value->changed) {
                // Nothing to show anew; only where the next read starts moves.
                m_history = *outcome.value;
            } else {
                replaceHistory(*outcome.value);
            }
            emit logsRead();
        });
}

void MainWindowView::replaceHistory(RunHistorySnapshot history)
{
    // Freeing a whole history (100,000 runs) would hold up this thread for tens of milliseconds.
    WorkerRelease::drop(std::exchange(m_history, std::move(history)));
    m_memoryRelease.start();
    emit logsByJobChanged();
    scheduleRecompute();
}

void MainWindowView::onLogRefreshTick()
{
    if (m_visibility.isVisible()) {
        refreshData();
    }
}

void MainWindowView::onClockTick(const QDateTime& tick)
{
    if (!m_visibility.isVisible() || tick == m_clockTick) {
        return;
    }
    m_clockTick = tick;
    emit clockTickChanged();
    scheduleRecompute();
}

void MainWindowView::onVisibilityChanged(bool visible)
{
    if (!visible) {
        // The history is the bulk of what the window holds; it is read again when the window shows. A read
        // still under way is superseded, so it cannot bring it back. Each job's newest runs stay: the rows,
        // their figures and the sidebar's counts show right at once when the window shows again.
        m_historyOrder.issue();
        m_historyLoaded = false;
        m_wholeReadUnderWay = false;
        m_refreshAfterRead = false;
        m_appearanceRead = false;
        if (m_dashboard && m_deps.views.releaseDashboard) {
            m_deps.views.releaseDashboard(m_dashboard);
        }
        RunHistorySnapshot kept;
        kept.runs = newestRuns(m_history.runs);
        replaceHistory(std::move(kept));
        return;
    }
    m_clockTick = m_deps.clock.now();
    emit clockTickChanged();
    scheduleRecompute();
    refreshForAppearance();
}

void MainWindowView::onNotification(const QString& name)
{
    if (name == QLatin1String(notification::addJob)) {
        requestAddJob();
    } else if (name == QLatin1String(notification::addService)) {
        setSidebarItem(SidebarItem::Services);
        setShowAddService(true);
    } else if (name == QLatin1String(notification::openServices)) {
        setSidebarItem(SidebarItem::Services);
    } else if (name == QLatin1String(notification::reloadServices)) {
        ensureStores();
        m_serviceStore->refresh();
    } else if (name == QLatin1String(notification::openSettings)) {
        setShowSettings(true);
    }
}

// --- Appearance and focus ------------------------------------------------------------------------------

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        handleAppear();
    }
}

bool MainWindowView::listTakesKeys() const
{
    return m_sidebarItem != SidebarItem::Overview && m_sidebarItem != SidebarItem::Services &&
           !m_model.filteredItems.isEmpty();
}

void MainWindowView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Tabbing into the list lands on a row, as the arrow keys would: the first, or the last going back.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && listTakesKeys() &&
        !MainWindowModel::openableSelection(m_model.filteredItems, m_selectedItemID)) {
        moveKeyboardSelection(reason == Qt::TabFocusReason ? 1 : -1);
    }
    emit listFocusChanged();
}

void MainWindowView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit listFocusChanged();
}

void MainWindowView::handleAppear()
{
    ensureStores();
    refreshForAppearance();
    clearInitialSearchFocus();
}

void MainWindowView::refreshForAppearance()
{
    // Showing the window brings both its show event and the report that it is on screen, in either order and
    // not always in one turn of the event loop: one read serves both. A second would read the whole history
    // again while the first still holds it.
    if (m_appearanceRead) {
        return;
    }
    m_appearanceRead = true;
    refreshData();
}

void MainWindowView::clearInitialSearchFocus()
{
    // The window hands its first focus to the search field, which would leave the arrow keys inert.
    takeFocusFromSearch();
    QTimer::singleShot(0, this, &MainWindowView::takeFocusFromSearch);
    m_lateFocusClear.start();
}

void MainWindowView::takeFocusFromSearch()
{
    setSearchFocused(false);
    // The field may be the window's focus widget before the window is active: take that too.
    if (m_searchField->hasFocus() || window()->focusWidget() == m_searchField) {
        setFocus(Qt::OtherFocusReason);
    }
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField) {
        if (event->type() == QEvent::FocusIn) {
            // The window hands its first focus over on activation (or to the first widget in the tab chain); a
            // click, a shortcut or code asked for it, and the late clear must not take that back.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
                m_lateFocusClear.stop();
            }
            setSearchFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            setSearchFocused(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora

#include "ui/joblist/JobListPane.h"

#include "core/present/mainwindow/MainWindowModel.h"
#include "ui/joblist/JobListDelegate.h"
#include "ui/joblist/JobListEmptyState.h"
#include "ui/joblist/JobListModel.h"
#include "ui/joblist/JobListNoMatchState.h"
#include "ui/joblist/JobListView.h"
#include "ui/mainwindow/MainWindowView.h"
#include "services/jobs/JobStore.h"

#include <QScrollBar>

namespace velmora {

JobListPane::JobListPane(MainWindowView& root, const Clock& clock, Workspace& workspace, QWidget* parent)
    : QStackedWidget(parent)
    , m_root(root)
    , m_context(root, clock, workspace)
    , m_model(std::make_unique<JobListModel>(m_context))
{
    setObjectName(QStringLiteral("jobListPane"));
    setFocusPolicy(Qt::NoFocus);
    m_empty = new JobListEmptyState(this);
    m_noMatch = new JobListNoMatchState(this);
    m_view = new JobListView(m_context, *m_model, this);
    addWidget(m_empty);
    addWidget(m_noMatch);
    addWidget(m_view);

    connect(m_empty, &JobListEmptyState::addRequested, &m_root, &MainWindowView::requestAddJob);
    connect(m_noMatch, &JobListNoMatchState::clearSearchRequested, &m_root, [this] { m_root.setSearchText(QString()); });
    connect(&m_root, &MainWindowView::searchTextChanged, m_noMatch, &JobListNoMatchState::setSearchText);
    // Behind the overview, the services or a closed window, ten thousand rows would be rebuilt for nobody:
    // the pane catches up when it shows.
    connect(&m_root, &MainWindowView::modelChanged, this, [this] {
        if (isVisible()) {
            refresh();
        } else {
            m_stale = true;
        }
    });
    connect(&m_root, &MainWindowView::hoveredJobIDChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(&m_root, &MainWindowView::listFocusChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(&m_root, &MainWindowView::selectedItemIDChanged, this, &JobListPane::onSelectionChanged);
    // Running counts change between evaluations of the model; the spinner and the run buttons follow at once.
    connect(&m_root.jobStore(), &JobStore::runningJobCountsChanged, this, [this] {
        m_view->viewport()->update();
        m_view->updateSpinner();
    });
    m_noMatch->setSearchText(m_root.searchText());
    refresh();
}

JobListPane::~JobListPane()
{
    // The view reads the model until it goes; it goes first.
    delete m_view;
    m_view = nullptr;
}

JobListPane* JobListPane::install(MainWindowView& root, const Clock& clock, Workspace& workspace)
{
    auto* pane = new JobListPane(root, clock, workspace, root.listArea()->parentWidget());
    root.setListArea(pane);
    return pane;
}

void JobListPane::refresh()
{
    m_stale = false;
    const MainWindowModel::Snapshot& model = m_root.model();
    m_state = JobListRows::state(model.scopeCounts.value(SidebarItem::AllJobs), model.filteredItems.size());
    const bool sectioned = m_root.sidebarItem() == SidebarItem::AllJobs;
    // A rebuilt run of rows keeps its scroll position; the list only moves for a new selection.
    const int scroll = m_view->verticalScrollBar()->value();
    if (m_model->setContent(model.sections, model.filteredItems, sectioned)) {
        m_view->doItemsLayout();
        m_view->verticalScrollBar()->setValue(scroll);
    }
    setCurrentWidget(m_state == JobListState::Empty     ? static_cast<QWidget*>(m_empty)
                     : m_state == JobListState::NoMatch ? static_cast<QWidget*>(m_noMatch)
                                                        : static_cast<QWidget*>(m_view));
    if (m_pendingScroll && m_state == JobListState::List && isVisible() && m_root.selectedItemID() == m_pendingScroll &&
        m_view->scrollToItem(*m_pendingScroll)) {
        m_pendingScroll.reset();
    }
    m_view->updateSpinner();
}

void JobListPane::onSelectionChanged()
{
    m_pendingScroll.reset();
    const std::optional<QString>& selected = m_root.selectedItemID();
    // A cleared selection leaves the list where it is.
    if (!selected) {
        m_view->viewport()->update();
        return;
    }
    if (!isVisible() || m_state != JobListState::List || !m_view->scrollToItem(*selected)) {
        m_pendingScroll = selected;
    }
    m_view->viewport()->update();
}

void JobListPane::showEvent(QShowEvent* event)
{
    QStackedWidget::showEvent(event);
    if (m_stale) {
        refresh();
    }
    m_view->updateSpinner();
}

} // namespace velmora

#pragma once

#include "core/present/joblist/JobListRows.h"
#include "ui/joblist/JobListContext.h"

#include <QStackedWidget>

#include <memory>
#include <optional>

namespace velmora {

class Clock;
class JobListEmptyState;
class JobListModel;
class JobListNoMatchState;
class JobListView;
class MainWindowView;
class Workspace;

/**
 * The list area of every list destination: the empty state, the no-match state or the list of rows,
 * sectioned on the all-jobs destination and flat elsewhere. It follows the root's model and brings a newly
 * selected row to the middle of the list.
 */
class JobListPane : public QStackedWidget
{
    Q_OBJECT

public:
    JobListPane(MainWindowView& root, const Clock& clock, Workspace& workspace, QWidget* parent = nullptr);
    ~JobListPane() override;

    /** Puts a pane in the root's list slot, in place of whatever stood there. */
    static JobListPane* install(MainWindowView& root, const Clock& clock, Workspace& workspace);

    JobListState state() const { return m_state; }
    JobListView* listView() const { return m_view; }
    JobListModel* listModel() const { return m_model.get(); }
    JobListEmptyState* emptyState() const { return m_empty; }
    JobListNoMatchState* noMatchState() const { return m_noMatch; }
    JobListContext& context() { return m_context; }

    /** Follows the root's model now instead of on its next announcement. */
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSelectionChanged();

    MainWindowView& m_root;
    JobListContext m_context;
    std::unique_ptr<JobListModel> m_model;
    JobListEmptyState* m_empty = nullptr;
    JobListNoMatchState* m_noMatch = nullptr;
    JobListView* m_view = nullptr;
    JobListState m_state = JobListState::Empty;
    /** The model changed while the pane was hidden. */
    bool m_stale = false;
    /** A selection whose row was not listed yet (the destination or the rows were still changing). */
    std::optional<QString> m_pendingScroll;
};

} // namespace velmora

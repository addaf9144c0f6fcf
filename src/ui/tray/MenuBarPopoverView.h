#pragma once

#include "core/model/ExecutionLog.h"
#include "services/shell/NewestWins.h"
#include "services/shell/Outcome.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class Clock;
class JobStore;
class MenuBarJobRow;
class PopoverButton;
class PopoverDivider;
class PopoverLabel;
class RunHistoryStore;

/**
 * The tray popover's content: a header (title, failure badge, earliest next run, active/total counts),
 * every job as a row while it is shown, and a footer that opens the main window or quits. It reads the
 * job store and changes nothing in it; the rows carry the per-job actions. To judge each job's last result it keeps
 * the last finished run per job over the past 14 days, read through the run history whenever the view is
 * shown, the job list changes or a run starts or ends (never on a timer); only the latest read is used.
 */
class MenuBarPopoverView : public QWidget
{
    Q_OBJECT

public:
    MenuBarPopoverView(JobStore& store, RunHistoryStore& history, Clock& clock, QWidget* parent = nullptr);

    const QHash<QString, ExecutionLog>& lastLogByJob() const { return m_lastLogByJob; }
    /** The rows in list order; there are none while the view is hidden. */
    QList<MenuBarJobRow*> rows() const { return m_rowOrder; }

    /** Starts a read of the recent runs; a failed read keeps the map as it is. */
    void loadRecentLogs();

    /** Over a compositing desktop the background is the translucent material with the popover tint. */
    void setTranslucentBackground(bool translucent);
    bool translucentBackground() const { return m_translucent; }

signals:
    /** The failure badge or the open button was pressed: close the popover and show the main window. */
    void openAppRequested();
    /** "終了" was pressed. */
    void quitRequested();
    /** The latest read ended; `replaced` tells whether it replaced the map (a failed one does not). */
    void recentLogsLoadFinished(bool replaced);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildContent(QVBoxLayout* column);
    void buildFooter(QVBoxLayout* column);
    void onJobsChanged();
    void rebuildRows();
    void updateHeader();
    void updateRowsLastLog();
    std::optional<ExecutionLog> lastLogOf(const QString& jobId) const;
    void applyLoad(const Outcome<QHash<QString, ExecutionLog>>& result);

    JobStore& m_store;
    RunHistoryStore& m_history;
    Clock& m_clock;
    bool m_translucent = false;

    QHash<QString, ExecutionLog> m_lastLogByJob;
    NewestWins m_recentRead;

    PopoverLabel* m_titleSymbol = nullptr;
    PopoverLabel* m_title = nullptr;
    PopoverButton* m_badge = nullptr;
    PopoverLabel* m_nextRun = nullptr;
    PopoverLabel* m_counts = nullptr;
    QWidget* m_emptyState = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHash<QString, MenuBarJobRow*> m_rows;
    QList<MenuBarJobRow*> m_rowOrder;
    QList<PopoverDivider*> m_rowDividers;
};

} // namespace velmora

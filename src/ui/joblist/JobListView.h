#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

#include <optional>

class QMenu;

namespace velmora {

class JobListContext;
class JobListDelegate;
class JobListModel;

/**
 * The scrolling list of rows. It never takes the keyboard focus (the root's arrow keys drive the
 * selection), writes the hovered row to the root only when it changes, opens a row's detail on a click,
 * keeps one spinner timer running only while a visible row runs, and shows the painted parts' help.
 */
class JobListView : public QListView
{
    Q_OBJECT

public:
    static constexpr int spinnerIntervalMs = 80;

    JobListView(JobListContext& context, JobListModel& model, QWidget* parent = nullptr);

    JobListDelegate* rowDelegate() const { return m_delegate; }
    /** The context menu of the row under `viewportPos` (none over a heading or a gap), owned by the caller. */
    QMenu* contextMenuAt(const QPoint& viewportPos);
    /** Brings the first row of the item to the centre; false when the list does not hold it. */
    bool scrollToItem(const QString& rowID);
    bool spinnerRunning() const { return m_spinner.isActive(); }
    /** Starts or stops the spinner by whether a row on screen runs. */
    void updateSpinner();

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    void hoverAt(const QPoint& viewportPos);
    void clearHover();
    void showContextMenu(const QPoint& viewportPos);
    void advanceSpinner();

    JobListContext& m_context;
    JobListModel& m_model;
    JobListDelegate* m_delegate = nullptr;
    QTimer m_spinner;
    int m_spinnerAngle = 0;
    /** The row id this view last wrote as hovered. */
    std::optional<QString> m_hovered;
    QPersistentModelIndex m_pressedIndex;
    bool m_pressConsumed = false;
};

} // namespace velmora

/*
 * Turns pointer, scroll and resize events on the job list into hover, clicks, context menus,
 * tooltips and a running spinner. A left press is offered to the delegate first; only a press it
 * declines can become a click that opens the row's detail on release. The hovered id is held both
 * here and in the root, and hoverAt() and clearHover() keep the two in step. The spinner timer is
 * judged again on scrolling, resizing and each tick, so it stops itself once no running row is
 * found; after other changes updateSpinner() has to be called.
 */
#include "ui/joblist/JobListView.h"

#include "core/present/joblist/JobListRows.h"
#include "ui/joblist/JobListContext.h"
#include "ui/joblist/JobListDelegate.h"
#include "ui/joblist/JobListModel.h"
#include "services/jobs/JobStore.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QCursor>

namespace velmora {

JobListView::JobListView(JobListContext& context, JobListModel& model, QWidget* parent)
    : QListView(parent)
    , m_context(context)
    , m_model(model)
{
    setObjectName(QStringLiteral("jobList"));
    setModel(&m_model);
    // setItemDelegate() does not take ownership, so it is the view as parent that frees the
    // delegate.
    m_delegate = new JobListDelegate(context, model, this);
    setItemDelegate(m_delegate);
    // The root's arrow keys, Return and Escape work only while nothing in the list holds the focus.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // The viewport is what receives the mouse events; without tracking there, moves arrive only
    // while a button is held.
    viewport()->setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position, and its valueChanged signal drives
    // the hover and spinner updates connected below.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &QWidget::customContextMenuRequested, this, &JobListView::showContextMenu);

    m_spinner.setInterval(spinnerIntervalMs);
    connect(&m_spinner, &QTimer::timeout, this, &JobListView::advanceSpinner);
    // Rows pass under a still pointer while scrolling: the hover and the spinner follow.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Without this check, a scroll made while the pointer is elsewhere would go through the
        // hover path for a place outside the list.
        if (viewport()->underMouse()) {
            hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
        }
        updateSpinner();
    });
}

QStyleOptionViewItem JobListView::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // visualRect() is in viewport coordinates, as are the mouse events' positions, so the delegate
    // can compare the two directly.
    option.rect = visualRect(index);
    return option;
}

bool JobListView::scrollToItem(const QString& rowID)
{
    const std::optional<int> row = m_model.firstRowOf(rowID);
    if (!row) {
        return false;
    }
    scrollTo(m_model.index(*row), QAbstractItemView::PositionAtCenter);
    return true;
}

// Compares ids rather than indexes, so moving within a row, or between rows with the same id,
// writes nothing to the root. Leaving the rows for a gap writes an empty id once.
void JobListView::hoverAt(const QPoint& viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    const JobListItem* item = index.isValid() ? m_model.itemAt(index.row()) : nullptr;
    // Headings, gaps and the margins between rows hover nothing.
    const bool inRow = item && visualRect(index).contains(viewportPos);
    const std::optional<QString> id = inRow ? std::optional<QString>(item->id()) : std::nullopt;
    if (id == m_hovered) {
        return;
    }
    m_hovered = id;
    m_context.root().setHoveredJobID(id);
}

void JobListView::clearHover()
{
    // Only our own mark is taken back: someone else may have set the hovered row meanwhile.
    if (m_hovered && m_context.root().hoveredJobID() == m_hovered) {
        m_context.root().setHoveredJobID(std::nullopt);
    }
    // Forgotten even when the root's mark was left alone, so the next move over the same row
    // counts as a change and is written again.
    m_hovered.reset();
}

bool JobListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        clearHover();
        break;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? m_delegate->helpAt(index, visualRect(index), help->pos()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        // Handled here with or without a text, so the base view's own tooltip handling does not
        // run.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void JobListView::mouseMoveEvent(QMouseEvent* event)
{
    // The base handler is not called, so QListView's drag and selection handling does not run on a
    // move.
    hoverAt(event->position().toPoint());
}

void JobListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A press can come without a move before it (a touch, a test): the row under it is the hovered one.
    hoverAt(pos);
    // Both fields are cleared on each press, whatever the button, so that a release cannot act on
    // what an earlier press left behind.
    m_pressConsumed = false;
    m_pressedIndex = QPersistentModelIndex();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        return;
    }
    // When the delegate takes the press, the next release is routed to it as well, and no detail
    // opens.
    if (m_delegate->editorEvent(event, &m_model, optionFor(index), index)) {
        m_pressConsumed = true;
        return;
    }
    if (m_model.itemAt(index.row())) {
        // The persistent index follows its row when rows are inserted or removed above it, and
        // turns invalid when the row itself goes or the model resets. A release after that opens
        // nothing.
        m_pressedIndex = index;
    }
}

void JobListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (m_pressConsumed) {
        m_pressConsumed = false;
        if (index.isValid()) {
            m_delegate->editorEvent(event, &m_model, optionFor(index), index);
        } else {
            // Released away from any row: the button press ends without acting.
            m_delegate->editorEvent(event, &m_model, QStyleOptionViewItem(), m_model.index(-1));
        }
        return;
    }
    const QModelIndex pressed = m_pressedIndex;
    m_pressedIndex = QPersistentModelIndex();
    // A click needs press and release on the same row: pressed on row 3 and released on row 5 does
    // nothing. Without a candidate, `pressed` is invalid and cannot equal the valid `index`.
    if (event->button() != Qt::LeftButton || !index.isValid() || index != pressed) {
        return;
    }
    if (const JobListItem* item = m_model.itemAt(index.row())) {
        m_context.root().openDetail(item->id());
    }
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click already acted; the second press of a double click does nothing more.
    hoverAt(event->position().toPoint());
    // Qt sends press, release, double click, release. With both fields cleared, that last release
    // finds no candidate and does not open the detail again.
    m_pressConsumed = false;
    m_pressedIndex = QPersistentModelIndex();
}

void JobListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A new height can bring a running row into view or push the last one out.
    updateSpinner();
}

QMenu* JobListView::contextMenuAt(const QPoint& viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    const JobListItem* item = index.isValid() ? m_model.itemAt(index.row()) : nullptr;
    if (!item) {
        return nullptr;
    }
    // The menu takes the record by value: the rows may be rebuilt while it is open.
    return m_context.contextMenu(JobListItem(*item), this);
}

void JobListView::showContextMenu(const QPoint& viewportPos)
{
    QMenu* menu = contextMenuAt(viewportPos);
    if (!menu) {
        return;
    }
    // popup() returns at once, so the menu cannot be deleted here and has to free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(viewportPos));
}

// Walks down from the row at the top edge and stops at the first running row or the first one
// below the viewport, so the cost does not grow with the rows further down. A hidden view or an
// empty model counts as not running.
void JobListView::updateSpinner()
{
    bool anyRunning = false;
    const QRect visible = viewport()->rect();
    if (isVisible() && m_model.rowCount() > 0) {
        const QModelIndex first = indexAt(visible.topLeft());
        int row = first.isValid() ? first.row() : 0;
        const auto& counts = m_context.root().jobStore().runningJobCounts();
        for (; row < m_model.rowCount(); ++row) {
            const QRect rect = visualRect(m_model.index(row));
            if (rect.top() > visible.bottom()) {
                break;
            }
            const JobListItem* item = m_model.itemAt(row);
            if (item && item->job() && counts.value(item->job()->id) >= 1) {
                anyRunning = true;
                break;
            }
        }
    }
    // Started only when idle: start() on an active QTimer restarts its interval, so steady
    // scrolling could keep putting off the next tick.
    if (anyRunning && !m_spinner.isActive()) {
        m_spinner.start();
    } else if (!anyRunning && m_spinner.isActive()) {
        m_spinner.stop();
    }
}

void JobListView::advanceSpinner()
{
    // Twelve steps make a turn, 12 × 80 ms = 960 ms; 330 + 30 = 360 wraps to 0.
    m_spinnerAngle = (m_spinnerAngle + 30) % 360;
    m_delegate->setSpinnerAngle(m_spinnerAngle);
    viewport()->update();
    // Notices a job that ended while the list was neither scrolled nor resized.
    updateSpinner();
}

} // namespace velmora

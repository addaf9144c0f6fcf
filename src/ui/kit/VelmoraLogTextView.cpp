/*
 * Shows read-only log text in a scroll area that paints its own rows, with the text and its row
 * index held in m_layout. New content enters through apply(), which lays it out here, or adopt(),
 * which takes a finished layout; both note the old selection and scroll position first and end in
 * scrollAfterUpdate(). While m_updating is set, scroll bar signals count as the view's own and
 * leave tail following alone; otherwise didScroll() turns it on or off by whether the end is in
 * view. Mouse, keyboard and accessibility selections meet in setSelection(), which repaints and
 * notifies.
 */
#include "ui/kit/VelmoraLogTextView.h"

#include "core/concurrency/WorkerRelease.h"
#include "core/present/log/LogViewerText.h"
#include "ui/kit/VelmoraTheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Gives text with "\n" as its only line break. The pairs go first so that "a\r\nb" keeps a single
// break; the loop then swaps the remaining break characters one for one.
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (LogTextLayout::isLineBreak(c.unicode())) {
            c = u'\n';
        }
    }
    return text;
}

/** The view's text for assistive technology: the whole text, the selection, and ranges of it. */
class LogTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogTextAccessible(VelmoraLogTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            // The text interface is a second base class at its own address within the object, so
            // the pointer must be cast to that base before it becomes void*.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return view()->toPlainText();
        }
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The view has at most one selection, so an index other than 0 reports the empty range 0
        // to 0.
        if (selectionIndex == 0 && view()->hasSelection()) {
            *startOffset = int(view()->selectionStart());
            *endOffset = int(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { view()->setSelection(0, 0); }
    void setSelection(int, int startOffset, int endOffset) override { view()->setSelection(startOffset, endOffset); }
    int cursorPosition() const override { return int(view()->selectionEnd()); }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString& all = view()->toPlainText();
        const qsizetype start = std::clamp<qsizetype>(startOffset, 0, all.size());
        // The end is clamped from the start upwards, so a reversed range gives an empty string:
        // (5, 2) becomes 5 to 5.
        const qsizetype end = std::clamp<qsizetype>(endOffset, start, all.size());
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->toPlainText().size()); }
    QRect characterRect(int offset) const override
    {
        QRect rect = view()->cursorRect(offset);
        // cursorRect() is a caret with no width; one pixel makes it a rectangle that is not empty.
        // Its position is relative to the viewport, hence the mapping from there.
        rect.setWidth(1);
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    VelmoraLogTextView* view() const { return static_cast<VelmoraLogTextView*>(widget()); }
};

QAccessibleInterface* logTextAccessibleFactory(const QString& className, QObject* object)
{
    // The name must match the class's full meta-object name, namespace included. Returning null
    // leaves the object to other factories.
    if (className == QLatin1String("velmora::VelmoraLogTextView") && object && object->isWidgetType()) {
        return new LogTextAccessible(static_cast<VelmoraLogTextView*>(object));
    }
    return nullptr;
}

} // namespace

VelmoraLogTextView::VelmoraLogTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // A static local runs its initialiser once per process, so further views do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(logTextAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(QStringLiteral("logTextView"));
    setAccessibleName(QStringLiteral("ログ出力"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setFont(VelmoraTheme::mono(13.5));
    setViewportMargins(0, 0, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setAutoFillBackground(false);

    m_autoScroll = new QTimer(this);
    // While a drag is held outside the viewport, autoScroll() takes a step every 50 ms.
    m_autoScroll->setInterval(50);
    connect(m_autoScroll, &QTimer::timeout, this, &VelmoraLogTextView::autoScroll);

    m_layout.setFont(font());
    styleScrollBars();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VelmoraLogTextView::didScroll);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &VelmoraLogTextView::onRangeChanged);
}

VelmoraLogTextView::~VelmoraLogTextView()
{
    // The layout is moved out rather than destroyed along with the view, since the index of a
    // large log is costly to free.
    WorkerRelease::drop(std::move(m_layout));
}

void VelmoraLogTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The application palette changes with the appearance; the bars take the new colours with it.
    if (event->type() == QEvent::PaletteChange) {
        styleScrollBars();
    } else if (event->type() == QEvent::FontChange) {
        // A new font changes the cell and line sizes, so the rows are laid out again from offset 0
        // before the scroll ranges are computed from them.
        m_layout.setFont(font());
        m_layout.layoutFrom(0, availableWidth());
        updateScrollBars();
    }
}

void VelmoraLogTextView::styleScrollBars()
{
    auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    const QColor ink = VelmoraTheme::textPrimary(this);
    // Thin rounded handles inset from the panel's rounded corners, no arrows, no track.
    const QString sheet =
        QStringLiteral("QScrollBar:vertical{background:transparent;width:10px;margin:10px 2px 10px 0;}"
                       "QScrollBar:horizontal{background:transparent;height:10px;margin:0 10px 2px 10px;}"
                       "QScrollBar::handle{background:%1;border-radius:3px;}"
                       "QScrollBar::handle:vertical{min-height:28px;margin:0 1px;}"
                       "QScrollBar::handle:horizontal{min-width:28px;margin:1px 0;}"
                       "QScrollBar::handle:hover,QScrollBar::handle:pressed{background:%2;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
            .arg(css(VelmoraTheme::withOpacity(ink, 0.25)), css(VelmoraTheme::withOpacity(ink, 0.45)));
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // Setting a style sheet restyles the bar even when the text is the same, so an unchanged
        // sheet is skipped on a palette change.
        if (bar->styleSheet() != sheet) {
            bar->setStyleSheet(sheet);
        }
    }
}

// Shows a new text, wrap mode and follow state, laying out no more than needed. A changed width or
// wrap mode forces a layout from offset 0; a changed text alone is laid out from the offset that
// setText() returns; with neither, the rows stay as they are.
void VelmoraLogTextView::apply(const QString& text, bool wraps, bool followsTail)
{
    m_updating = true;
    m_followsTail = followsTail;

    // Selection, scroll values and top row are read before m_layout changes, because they describe
    // the old rows.
    const LogSelection oldSelection{selectionStart(), selectionEnd() - selectionStart()};
    const int oldVertical = verticalScrollBar()->value();
    const int oldHorizontal = horizontalScrollBar()->value();
    // A character offset rather than a row number, since rewrapping gives the same text another
    // row.
    const qsizetype oldTop = rowSegment(firstVisibleRow()).start;

    bool relayout = m_layout.layoutWidth != availableWidth();
    if (wraps != m_layout.wraps) {
        m_layout.wraps = wraps;
        setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        relayout = true;
    }
    if (text != m_layout.text) {
        const qsizetype from = m_layout.setText(text);
        // When a full layout is due anyway, this partial one is left out and done once below.
        if (!relayout) {
            m_layout.layoutFrom(from, availableWidth());
        }
        keepSelectionWithin(oldSelection);
    }
    if (relayout) {
        m_layout.layoutFrom(0, availableWidth());
    }
    scrollAfterUpdate(oldSelection, oldVertical, oldHorizontal, oldTop, relayout);
}

// Takes over a layout prepared elsewhere. The shift turns an old offset into the matching new one:
// with 100 characters gone from the front it is -100, and a selection from 150 to 170 becomes 50
// to 70. Offsets that fall before the start are clamped later, for the selection in
// keepSelectionWithin() and for the top row in scrollToRowOf().
void VelmoraLogTextView::adopt(LogTextLayout layout, bool followsTail, qsizetype shift)
{
    m_updating = true;
    m_followsTail = followsTail;

    const LogSelection oldSelection{selectionStart() + shift, selectionEnd() - selectionStart()};
    const int oldVertical = verticalScrollBar()->value();
    const int oldHorizontal = horizontalScrollBar()->value();
    const qsizetype oldTop = rowSegment(firstVisibleRow()).start + shift;

    // Must be worked out before the exchange below, which replaces the layout it compares with.
    // Any of the three changes makes the old pixel offset meaningless.
    const bool rowsMoved = shift != 0 || layout.wraps != m_layout.wraps || layout.layoutWidth != m_layout.layoutWidth;
    // The rows replaced may index hundreds of megabytes.
    WorkerRelease::drop(std::exchange(m_layout, std::move(layout)));
    setHorizontalScrollBarPolicy(m_layout.wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Laid out for another font or width than the view has now: measured again here.
    if (m_layout.font != font()) {
        m_layout.setFont(font());
    }
    if (m_layout.layoutWidth != availableWidth()) {
        m_layout.layoutFrom(0, availableWidth());
    }
    keepSelectionWithin(oldSelection);
    scrollAfterUpdate(oldSelection, oldVertical, oldHorizontal, oldTop, rowsMoved);
}

// Puts the old selection back within the bounds of the new text and signals only if an end moved.
// The old value holds a start and a length, not a direction, so a selection dragged back from 20
// to 10 comes out with anchor 10 and position 20.
void VelmoraLogTextView::keepSelectionWithin(LogSelection old)
{
    const LogSelection kept = LogViewerText::clampSelection(old, m_layout.text.size());
    if (kept.location != m_anchor || kept.location + kept.length != m_position) {
        m_anchor = kept.location;
        m_position = kept.location + kept.length;
        emit selectionChanged();
    }
}

void VelmoraLogTextView::scrollAfterUpdate(LogSelection oldSelection, int oldVertical, int oldHorizontal,
                                           qsizetype oldTop, bool rowsMoved)
{
    // The ranges come first: a scroll bar limits setValue() to its current range, so the restored
    // positions would be cut to the old one.
    updateScrollBars();
    // A selection holds the view in place even while following, so arriving lines do not carry the
    // selected text away.
    if (m_followsTail && oldSelection.length == 0) {
        scrollToEnd();
    } else if (rowsMoved) {
        // Rows moved: keep the first visible character at the top rather than the pixel offset.
        scrollToRowOf(oldTop);
    } else {
        verticalScrollBar()->setValue(oldVertical);
        horizontalScrollBar()->setValue(oldHorizontal);
    }
    viewport()->update();
    // Cleared last, so the scroll calls above do not reach the follow logic in didScroll().
    m_updating = false;
}

qreal VelmoraLogTextView::availableWidth() const
{
    // Measured as if the vertical bar were shown, so its coming and going never rewraps the text.
    const int bar = verticalScrollBar()->sizeHint().width();
    // At least one cell, so a view narrower than its margins still gives the layout a positive
    // width.
    return std::max<qreal>(m_layout.cell, contentsRect().width() - bar - 2 * margin);
}

qsizetype VelmoraLogTextView::firstVisibleRow() const
{
    // The top margin scrolls along with the text and is taken off first. With a margin of 8 and a
    // line height of 20, a scroll value of 50 gives 42 / 20, row 2; values inside the margin give
    // row 0.
    return std::max(0, verticalScrollBar()->value() - margin) / m_layout.lineHeight;
}

void VelmoraLogTextView::updateScrollBars()
{
    const int viewportHeight = viewport()->height();
    // Computed in 64 bits, because 200 million rows of 20 px make 4,000 million pixels, more than
    // an int holds. The range below is then capped at INT_MAX, as scroll bars work in int.
    const qint64 contentHeight = qint64(rowCount()) * m_layout.lineHeight + 2 * margin;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(viewportHeight);
    vertical->setSingleStep(m_layout.lineHeight);
    vertical->setRange(0, int(std::clamp<qint64>(contentHeight - viewportHeight, 0, INT_MAX)));

    QScrollBar* horizontal = horizontalScrollBar();
    const int viewportWidth = viewport()->width();
    horizontal->setPageStep(viewportWidth);
    horizontal->setSingleStep(int(std::ceil(m_layout.cell)) * 2);
    // Wrapped rows fit the width, so the content width counts as 0 and the horizontal range
    // collapses to nothing.
    const qreal contentWidth = m_layout.wraps ? 0 : m_layout.widestLine + 2 * margin;
    horizontal->setRange(0, int(std::clamp<qreal>(std::ceil(contentWidth) - viewportWidth, 0, INT_MAX)));
}

void VelmoraLogTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Without wrapping the rows do not depend on the width, so a resize then only changes the
    // scroll ranges.
    if (m_layout.wraps && m_layout.layoutWidth != availableWidth()) {
        // Rewrapping moves every row; keep the first visible character at the top, or the end in view.
        const qsizetype top = rowSegment(firstVisibleRow()).start;
        // A resize can arrive in the middle of an update, for instance when a bar appears;
        // restoring the old value avoids ending that update early.
        const bool wasUpdating = m_updating;
        m_updating = true;
        m_layout.layoutFrom(0, availableWidth());
        updateScrollBars();
        if (m_followsTail && !hasSelection()) {
            scrollToEnd();
        } else {
            scrollToRowOf(top);
        }
        m_updating = wasUpdating;
    } else {
        updateScrollBars();
    }
}

bool VelmoraLogTextView::isAtEnd() const
{
    const QScrollBar* bar = verticalScrollBar();
    const double viewportHeight = viewport()->height();
    // Adding the viewport height turns scroll values into content positions. At value 900 and
    // maximum 900 with a 100 px viewport, the visible bottom and the content's end are both 1000.
    return LogViewerText::isAtEnd(bar->value() + viewportHeight, bar->maximum() + viewportHeight);
}

// Repaints for every scroll, including the view's own, but changes the follow state only for
// scrolls outside an update. The signal goes out only when the state flips.
void VelmoraLogTextView::didScroll()
{
    viewport()->update();
    if (m_updating) {
        return;
    }
    const bool atEnd = isAtEnd();
    if (atEnd != m_followsTail) {
        m_followsTail = atEnd;
        emit followsTailChanged(atEnd);
    }
}

void VelmoraLogTextView::onRangeChanged()
{
    if (m_updating) {
        return;
    }
    // A range that grows after the update (a narrower view) keeps a followed tail in view.
    if (m_followsTail && !hasSelection()) {
        // Set around the scroll so that didScroll() does not read it as the user's; followsTail
        // stays true.
        m_updating = true;
        scrollToEnd();
        m_updating = false;
        return;
    }
    // A new range can bring the end into view or take it out without any scrolling, so the follow
    // state is checked again.
    didScroll();
}

void VelmoraLogTextView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void VelmoraLogTextView::scrollToRowOf(qsizetype offset)
{
    const qsizetype row = rowOfOffset(std::clamp<qsizetype>(offset, 0, m_layout.text.size()));
    // Row 0 scrolls to 0 to show the top margin as well. For other rows this is the inverse of
    // firstVisibleRow(): margin + row * lineHeight leads back to the same row.
    verticalScrollBar()->setValue(row > 0 ? int(std::min<qint64>(margin + qint64(row) * m_layout.lineHeight, INT_MAX)) : 0);
}

void VelmoraLogTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    // Resolved at paint time so an appearance switch recolours the text.
    const QColor ink = VelmoraTheme::textPrimary(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightedInk = palette().color(QPalette::HighlightedText);

    const QRect dirty = event->rect();
    const int top = verticalScrollBar()->value();
    const qreal left = margin - horizontalScrollBar()->value();
    // Only rows that touch the dirty area are painted. With a margin of 8, a line height of 20, a
    // scroll value of 100 and a dirty area from y 0 to 59, these are rows 92 / 20 = 4 to 151 / 20
    // = 7.
    const qsizetype firstRow = std::max(0, top + dirty.top() - margin) / m_layout.lineHeight;
    const qsizetype lastRow = std::min<qsizetype>(rowCount() - 1, (top + dirty.bottom() - margin) / m_layout.lineHeight);
    const qsizetype selectionFrom = selectionStart();
    const qsizetype selectionTo = selectionEnd();

    for (qsizetype row = firstRow; row <= lastRow; ++row) {
        const Segment segment = rowSegment(row);
        const qreal rowTop = margin + row * qreal(m_layout.lineHeight) - top;
        const qreal baseline = rowTop + m_layout.ascent;

        // The selection behind the row, one cell past a line end it covers.
        QRectF selected;
        // The start may equal the row's end: a selection that covers only the line break has no
        // characters here but still gets its one cell.
        if (selectionFrom < selectionTo && selectionFrom <= segment.end && selectionTo > segment.start) {
            const qreal x1 = xOfOffset(segment, std::max(selectionFrom, segment.start));
            qreal x2 = xOfOffset(segment, std::min(selectionTo, segment.end));
            // A wrapped line fills several rows and only its last one ends at the line end, so the
            // rows before it get no extra cell.
            const bool lineEnds = segment.end == lineEnd(lineOfOffset(segment.start));
            if (selectionTo > segment.end && lineEnds) {
                x2 += m_layout.cell;
            }
            if (x2 > x1) {
                selected = QRectF(left + x1, rowTop, x2 - x1, m_layout.lineHeight);
                painter.fillRect(selected, highlight);
            }
        }

        // Draw runs of plain characters at once and other clusters one by one, skipping what lies
        // outside the dirty area (a no-wrap row may be a megabyte long).
        auto drawRow = [&](const QColor& colour) {
            painter.setPen(colour);
            qreal x = 0;
            // -1 means no run is pending; runX keeps the x where the pending run began, since x
            // has moved on by the time it is drawn.
            qsizetype runStart = -1;
            qreal runX = 0;
            auto flush = [&](qsizetype upTo) {
                if (runStart >= 0) {
                    painter.drawText(QPointF(left + runX, baseline), m_layout.text.mid(runStart, upTo - runStart));
                    runStart = -1;
                }
            };
            qsizetype i = segment.start;
            while (i < segment.end) {
                const char16_t c = m_layout.text.at(i).unicode();
                qsizetype length = 1;
                // A tab's width depends on where it starts, so it is the distance to the next
                // stop. For other characters clusterAdvance() also sets how many code units belong
                // together, and the loop steps over them as one.
                const qreal advance = c == u'\t' ? nextTabStop(x) - x : clusterAdvance(i, segment.end, &length);
                const qreal screenX = left + x;
                // Positions only grow to the right, so nothing after this point can touch the
                // dirty area.
                if (screenX > dirty.right() + 1) {
                    break;
                }
                const bool visible = screenX + advance >= dirty.left() - 1;
                // Plain characters left of the dirty area fail this test, so a run starts at the
                // first visible one. They still add to x, which must count from the row's start.
                if (LogTextLayout::isPrintableAscii(c) && visible) {
                    if (runStart < 0) {
                        runStart = i;
                        runX = x;
                    }
                } else {
                    flush(i);
                    // Tabs and clusters without width draw nothing, but they have already ended
                    // the pending run.
                    if (visible && advance > 0 && c != u'\t') {
                        painter.drawText(QPointF(screenX, baseline), m_layout.text.mid(i, length));
                    }
                }
                x += advance;
                i += length;
            }
            // Draws the run still pending when the row ends or the loop breaks; i then stands just
            // past its last character.
            flush(i);
        };
        drawRow(ink);
        if (!selected.isEmpty()) {
            // The row is drawn a second time, clipped to the highlight, so a glyph across the
            // selection's edge changes colour exactly there. Save and restore keep the clip from
            // reaching the next row.
            painter.save();
            painter.setClipRect(selected);
            drawRow(highlightedInk);
            painter.restore();
        }
    }
}

QString VelmoraLogTextView::rowText(qsizetype row) const
{
    if (row < 0 || row >= rowCount()) {
        return QString();
    }
    const Segment segment = rowSegment(row);
    return m_layout.text.mid(segment.start, segment.end - segment.start);
}

QStringList VelmoraLogTextView::visibleRows() const
{
    QStringList rows;
    const int top = verticalScrollBar()->value();
    const qsizetype first = firstVisibleRow();
    // The last visible pixel is height - 1; without the -1, a row starting just below the viewport
    // would count as visible.
    const qsizetype last = std::min<qsizetype>(rowCount() - 1, (top + viewport()->height() - 1 - margin) / m_layout.lineHeight);
    for (qsizetype row = first; row <= last; ++row) {
        rows.append(rowText(row));
    }
    return rows;
}

qsizetype VelmoraLogTextView::offsetAt(QPoint viewportPoint) const
{
    const int y = viewportPoint.y() + verticalScrollBar()->value() - margin;
    // Checked before the division, which rounds towards zero: -5 / 20 is 0 and would wrongly count
    // as a hit on row 0. A point below the last row gives the end of the text.
    if (y < 0) {
        return 0;
    }
    const qsizetype row = y / m_layout.lineHeight;
    if (row >= rowCount()) {
        return m_layout.text.size();
    }
    const qreal x = viewportPoint.x() + horizontalScrollBar()->value() - margin;
    return offsetAtX(rowSegment(row), x);
}

// Gives the caret position for an offset in viewport coordinates, as a rectangle of no width and
// one line's height. Scrolled-out offsets give a position outside the viewport; out-of-range ones
// are clamped to the text.
QRect VelmoraLogTextView::cursorRect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_layout.text.size());
    const qsizetype row = rowOfOffset(offset);
    const qreal x = xOfOffset(rowSegment(row), offset);
    return QRect(int(std::floor(margin + x - horizontalScrollBar()->value())),
                 int(margin + row * m_layout.lineHeight - verticalScrollBar()->value()), 0, m_layout.lineHeight);
}

// Moves both ends of the selection; the anchor is the fixed end and may lie after the position.
// Unchanged ends return early, so moving the mouse within one character neither repaints nor
// signals.
void VelmoraLogTextView::setSelection(qsizetype anchor, qsizetype position)
{
    anchor = std::clamp<qsizetype>(anchor, 0, m_layout.text.size());
    position = std::clamp<qsizetype>(position, 0, m_layout.text.size());
    if (anchor == m_anchor && position == m_position) {
        return;
    }
    m_anchor = anchor;
    m_position = position;
    viewport()->update();
    emit selectionChanged();
    publishSelection();
}

void VelmoraLogTextView::publishSelection()
{
    // The event is built only while an assistive client is active.
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
        QAccessible::updateAccessibility(&event);
    }
}

QString VelmoraLogTextView::selectedText() const
{
    // The ends may be in either order, so the range is taken from selectionStart() and
    // selectionEnd() rather than from the anchor and position.
    return withLineFeeds(m_layout.text.mid(selectionStart(), selectionEnd() - selectionStart()));
}

void VelmoraLogTextView::selectAll()
{
    setSelection(0, m_layout.text.size());
}

void VelmoraLogTextView::copy()
{
    if (hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void VelmoraLogTextView::setPositionFromMouse(QPoint viewportPoint)
{
    setSelection(m_anchor, offsetAt(viewportPoint));
}

// Scrolls by as many pixels as the pointer is past the edge, so a drag held 12 px below the
// viewport moves 12 px per tick and one further out moves faster.
void VelmoraLogTextView::autoScroll()
{
    const QRect area = viewport()->rect();
    const QPoint point = m_lastMouse;
    int dy = 0;
    if (point.y() < area.top()) {
        dy = point.y() - area.top();
    } else if (point.y() > area.bottom()) {
        dy = point.y() - area.bottom();
    }
    int dx = 0;
    if (!m_layout.wraps) {
        if (point.x() < area.left()) {
            dx = point.x() - area.left();
        } else if (point.x() > area.right()) {
            dx = point.x() - area.right();
        }
    }
    // The pointer is back inside, or is only beside a wrapped text, which has nowhere to scroll
    // sideways.
    if (dy == 0 && dx == 0) {
        m_autoScroll->stop();
        return;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    // The pointer may be at rest, but other text now lies under it, so the selection has to be
    // extended again.
    setPositionFromMouse(point);
}

void VelmoraLogTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qsizetype offset = offsetAt(event->position().toPoint());
    m_selecting = true;
    m_lastMouse = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift keeps the old anchor and moves only the other end. A plain press puts both ends at
        // the pointer, which clears the selection and sets the anchor for a drag.
        setSelection(m_anchor, offset);
    } else {
        setSelection(offset, offset);
    }
}

void VelmoraLogTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting) {
        return;
    }
    m_lastMouse = event->position().toPoint();
    setPositionFromMouse(m_lastMouse);
    if (!viewport()->rect().contains(m_lastMouse)) {
        // Starting a running timer again would reset its interval, and steady mouse movement could
        // then hold off every tick.
        if (!m_autoScroll->isActive()) {
            m_autoScroll->start();
        }
    } else {
        m_autoScroll->stop();
    }
}

void VelmoraLogTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The drag ends before the selection is published, and the timer stops with it, or the view
    // would go on scrolling after the release.
    m_selecting = false;
    m_autoScroll->stop();
    // X11 convention: a mouse selection is also the primary selection, for a middle-click paste.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void VelmoraLogTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_layout.text.isEmpty()) {
        return;
    }
    // A click past the text gives its size, which is no valid index; the last character is used
    // instead. The check for an empty text above keeps this from being -1.
    const qsizetype offset = std::min(offsetAt(event->position().toPoint()), m_layout.text.size() - 1);
    const qsizetype line = lineOfOffset(offset);
    const qsizetype from = m_layout.lineStarts[size_t(line)];
    const qsizetype to = lineEnd(line);
    auto isWord = [&](qsizetype i) { return m_layout.text.at(i).isLetterOrNumber() || m_layout.text.at(i) == u'_'; };
    // A character outside a word is selected by itself. On the line break at `to` both ends are
    // equal, so nothing is selected.
    if (offset >= to || !isWord(offset)) {
        setSelection(offset, std::min(offset + 1, to));
        return;
    }
    qsizetype start = offset;
    // Grows in both directions but stays within the line. In "foo_bar baz" a double click on
    // offset 5 stops at 0 and 7 and selects "foo_bar".
    while (start > from && isWord(start - 1)) {
        --start;
    }
    qsizetype end = offset;
    while (end < to && isWord(end)) {
        ++end;
    }
    setSelection(start, end);
}

void VelmoraLogTextView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        // Home and End below only scroll the view and leave the selection as it is.
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument || event->key() == Qt::Key_Home) {
        verticalScrollBar()->setValue(0);
    } else if (event == QKeySequence::MoveToEndOfDocument || event->key() == Qt::Key_End) {
        scrollToEnd();
    } else {
        // Other keys, such as the arrows and Page Up or Down, go to the base class, and the return
        // leaves it to decide whether the event is accepted.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void VelmoraLogTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu can live on the stack because exec() returns only after it has closed. Its entries
    // are enabled by the state at opening: copying needs a selection, selecting all needs some
    // text.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("コピー"), this, &VelmoraLogTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(QStringLiteral("すべてを選択"), this, &VelmoraLogTextView::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_layout.text.isEmpty());
    menu.exec(event->globalPos());
}

} // namespace velmora

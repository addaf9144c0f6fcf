#pragma once

#include "core/present/log/LogViewerText.h"
#include "ui/kit/LogTextLayout.h"

#include <QAbstractScrollArea>
#include <QString>

class QTimer;

namespace velmora {

/**
 * The read-only, selectable output view of the log panel. It follows the end of the text while the
 * panel asks it to and nothing is selected, and tells the panel when the user scrolls away from the
 * end or back to it. Its own scrolling during an update is never mistaken for the user's.
 *
 * Outputs run to megabytes and grow while a run writes, so the view keeps the text with an index of
 * line starts and measures rows in one cheap pass over monospace cells; only the rows on screen are
 * drawn. A text that extends the shown one is indexed from its last line on. A text of hundreds of
 * megabytes is laid out elsewhere (LogTextLayout, on a worker) and adopted whole.
 */
class VelmoraLogTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    /** The blank around the text, in pixels. */
    static constexpr int margin = 12;

    explicit VelmoraLogTextView(QWidget* parent = nullptr);
    ~VelmoraLogTextView() override;

    /**
     * Shows `text`, replacing it only when it differs; the old selection is kept, clamped to the new
     * length. Then scrolls to the end when following with nothing selected, else keeps the scroll
     * position.
     */
    void apply(const QString& text, bool wraps, bool followsTail);
    /**
     * As apply(), with the text already indexed and laid out: taking it costs nothing on this thread when
     * it was laid out in this view's font at rowWidth(). `shift` > 0 says the shown text is the end of the
     * new one, starting at that offset: the selection and the first visible line stay on the same characters.
     */
    void adopt(LogTextLayout layout, bool followsTail, qsizetype shift = 0);
    /** The width rows are laid out at now. */
    qreal rowWidth() const { return availableWidth(); }

    bool followsTail() const { return m_followsTail; }

    /** Whether the visible bottom is within the slack of the document's end. */
    bool isAtEnd() const;

    /** The shown text as given; CR LF, CR and LF all end a line. */
    const QString& toPlainText() const { return m_layout.text; }
    bool wraps() const { return m_layout.wraps; }

    /** Lines of the text and rows they take on screen (more than the lines when wrapping). */
    qsizetype lineCount() const { return m_layout.lineCount(); }
    qsizetype rowCount() const { return m_layout.rowCount(); }

    /** The selection in UTF-16 offsets of the text; start ≤ end. */
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
    void setSelection(qsizetype anchor, qsizetype position);
    /** The selected text with every line break as LF. */
    QString selectedText() const;

    /** The text offset nearest to a point of the viewport. */
    qsizetype offsetAt(QPoint viewportPoint) const;
    /** Where the character at `offset` sits in the viewport: its row's height, zero width. */
    QRect cursorRect(qsizetype offset) const;
    /** The text of one row; rows of a wrapped line join back into the line. */
    QString rowText(qsizetype row) const;
    /** The texts of the rows that at least partly show in the viewport, top to bottom. */
    QStringList visibleRows() const;

public slots:
    void selectAll();
    /** Puts the selection on the clipboard; nothing selected leaves the clipboard alone. */
    void copy();

signals:
    void followsTailChanged(bool follows);
    void selectionChanged();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    using Segment = LogTextLayout::Segment;

    void styleScrollBars();
    void didScroll();
    void onRangeChanged();
    void scrollToEnd();
    void scrollToRowOf(qsizetype offset);
    /** Clamps the selection to the new text, telling when it moved. */
    void keepSelectionWithin(LogSelection old);
    /** After new rows: the scroll bars, then the end when following, else the old place. */
    void scrollAfterUpdate(LogSelection oldSelection, int oldVertical, int oldHorizontal, qsizetype oldTop,
                           bool rowsMoved);

    void updateScrollBars();
    qreal availableWidth() const;

    qsizetype lineEnd(qsizetype line) const { return m_layout.lineEnd(line); }
    qsizetype lineOfOffset(qsizetype offset) const { return m_layout.lineOfOffset(offset); }
    Segment rowSegment(qsizetype row) const { return m_layout.rowSegment(row); }
    qsizetype rowOfOffset(qsizetype offset) const { return m_layout.rowOfOffset(offset); }
    qsizetype firstVisibleRow() const;
    qreal clusterAdvance(qsizetype i, qsizetype end, qsizetype* length) const
    {
        return m_layout.clusterAdvance(i, end, length);
    }
    qreal xOfOffset(Segment segment, qsizetype offset) const { return m_layout.xOfOffset(segment, offset); }
    qsizetype offsetAtX(Segment segment, qreal x) const { return m_layout.offsetAtX(segment, x); }
    qreal nextTabStop(qreal x) const { return m_layout.nextTabStop(x); }

    void setPositionFromMouse(QPoint viewportPoint);
    void autoScroll();
    void publishSelection();

    LogTextLayout m_layout;
    bool m_updating = false;
    bool m_followsTail = true;

    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    bool m_selecting = false;
    QPoint m_lastMouse;
    QTimer* m_autoScroll = nullptr;
};

} // namespace velmora

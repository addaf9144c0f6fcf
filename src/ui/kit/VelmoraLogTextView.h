#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>

#include <vector>

class QTimer;

namespace velmora {

/**
 * The read-only, selectable output view of the log panel. It follows the end of the text while the
 * panel asks it to and nothing is selected, and tells the panel when the user scrolls away from the
 * end or back to it. Its own scrolling during an update is never mistaken for the user's.
 *
 * Outputs run to megabytes and grow while a run writes, so the view keeps the text with an index of
 * line starts and measures rows in one cheap pass over monospace cells; only the rows on screen are
 * drawn. A text that extends the shown one is indexed from its last line on.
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

    bool followsTail() const { return m_followsTail; }

    /** Whether the visible bottom is within the slack of the document's end. */
    bool isAtEnd() const;

    /** The shown text as given; CR LF, CR and LF all end a line. */
    const QString& toPlainText() const { return m_text; }
    bool wraps() const { return m_wraps; }

    /** Lines of the text and rows they take on screen (more than the lines when wrapping). */
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    qsizetype rowCount() const;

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
    struct Segment
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    void styleScrollBars();
    void didScroll();
    void onRangeChanged();
    void scrollToEnd();
    void scrollToRowOf(qsizetype offset);

    void resetMetrics();
    void indexFrom(qsizetype line);
    void layoutFrom(qsizetype line);
    void layoutLine(qsizetype line);
    void updateScrollBars();
    qreal availableWidth() const;

    qsizetype lineEnd(qsizetype line) const;
    qsizetype lineOfOffset(qsizetype offset) const;
    qsizetype lineOfRow(qsizetype row) const;
    Segment rowSegment(qsizetype row) const;
    qsizetype rowOfOffset(qsizetype offset) const;
    qsizetype firstVisibleRow() const;

    /** The length of the character cluster at `i` and its advance; tabs are left to the caller. */
    qreal clusterAdvance(qsizetype i, qsizetype end, qsizetype* length) const;
    qreal charAdvance(char16_t c) const;
    qreal xOfOffset(Segment segment, qsizetype offset) const;
    qsizetype offsetAtX(Segment segment, qreal x) const;
    qreal nextTabStop(qreal x) const;

    void setPositionFromMouse(QPoint viewportPoint);
    void autoScroll();
    void publishSelection();

    QString m_text;
    bool m_wraps = true;
    bool m_updating = false;
    bool m_followsTail = true;

    /** Offsets where each line starts; the first is 0, even for an empty text. */
    std::vector<qsizetype> m_lineStarts{0};
    /** The first row of each line, plus the row count at the end (wrapping only). */
    std::vector<qsizetype> m_rowOfLine{0, 1};
    /** Where rows after the first start, for lines that wrap. */
    QHash<qsizetype, std::vector<qsizetype>> m_wrapBreaks;
    /** The widest line in pixels (no wrapping only). */
    qreal m_widestLine = 0;
    qreal m_layoutWidth = -1;

    qreal m_cell = 8;
    int m_lineHeight = 16;
    qreal m_ascent = 12;
    mutable QHash<char16_t, qreal> m_charAdvances;
    mutable QHash<QString, qreal> m_clusterAdvances;

    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    bool m_selecting = false;
    QPoint m_lastMouse;
    QTimer* m_autoScroll = nullptr;
};

} // namespace velmora

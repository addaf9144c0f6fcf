#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <vector>

namespace velmora {

/**
 * The rows of a log text in a monospace font: where each line starts, the first row of each line, where
 * wrapped lines break and the widest line. Rows are measured in one pass over monospace cells; the font is
 * asked only about characters outside printable ASCII. Nothing here belongs to a widget, so the text of a
 * huge output can be indexed and laid out on a worker thread and handed to the view whole.
 */
struct LogTextLayout
{
    /** One row: a range of UTF-16 offsets of the text. */
    struct Segment
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    /** Distance between tab stops, as text layouts place them by default. */
    static constexpr qreal tabStop = 80;

    explicit LogTextLayout(const QFont& initialFont = QFont());

    /** Takes the font's cell, line height and ascent and forgets every measurement; lay out again after. */
    void setFont(const QFont& newFont);
    /**
     * Replaces the text and indexes its lines. A text that extends the current one is indexed from the old
     * last line on (a CR at the old end may pair with a LF that follows, so from the line before it). Gives
     * the first line whose rows must be laid out again.
     */
    qsizetype setText(const QString& newText);
    /** Lays out the rows of every line from `line` on at `width` pixels, wrapping when `wraps`. */
    void layoutFrom(qsizetype line, qreal width);

    qsizetype lineCount() const { return qsizetype(lineStarts.size()); }
    qsizetype rowCount() const;
    /** Where the line's text ends, before its line break. */
    qsizetype lineEnd(qsizetype line) const;
    qsizetype lineOfOffset(qsizetype offset) const;
    qsizetype lineOfRow(qsizetype row) const;
    Segment rowSegment(qsizetype row) const;
    qsizetype rowOfOffset(qsizetype offset) const;
    qreal xOfOffset(Segment segment, qsizetype offset) const;
    qsizetype offsetAtX(Segment segment, qreal x) const;
    /** The length of the character cluster at `i` and its advance; tabs are left to the caller. */
    qreal clusterAdvance(qsizetype i, qsizetype end, qsizetype* length) const;
    qreal nextTabStop(qreal x) const;

    static bool isLineBreak(char16_t c);
    static bool isPrintableAscii(char16_t c) { return c >= 0x20 && c < 0x7f; }

    QString text;
    QFont font;
    bool wraps = true;
    /** Offsets where each line starts; the first is 0, even for an empty text. */
    std::vector<qsizetype> lineStarts{0};
    /** The first row of each line, plus the row count at the end. */
    std::vector<qsizetype> rowOfLine{0, 1};
    /** Where rows after the first start, for lines that wrap. */
    QHash<qsizetype, std::vector<qsizetype>> wrapBreaks;
    /** The widest line in pixels (no wrapping only). */
    qreal widestLine = 0;
    /** The width the rows were laid out at; none yet below 0. */
    qreal layoutWidth = -1;

    qreal cell = 8;
    int lineHeight = 16;
    qreal ascent = 12;

private:
    void indexFrom(qsizetype line);
    void layoutLine(qsizetype line);
    qreal charAdvance(char16_t c) const;

    mutable QHash<char16_t, qreal> charAdvances;
    mutable QHash<QString, qreal> clusterAdvances;
};

} // namespace velmora

#include "ui/kit/LogTextLayout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

/** Characters that stay with the one before them: marks, joiners, variation selectors, skin tones, tags. */
bool extendsCluster(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        break;
    }
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

/** The code point at `i` and how many UTF-16 units it takes. */
char32_t codePointAt(const QString& text, qsizetype i, qsizetype end, qsizetype* units)
{
    const char16_t c = text.at(i).unicode();
    // A lone surrogate, or a pair cut by `end`, comes back as a single unit, so callers still move
    // forward.
    if (QChar::isHighSurrogate(c) && i + 1 < end && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
    }
    *units = 1;
    return c;
}

} // namespace

LogTextLayout::LogTextLayout(const QFont& initialFont)
{
    setFont(initialFont);
}

void LogTextLayout::setFont(const QFont& newFont)
{
    font = newFont;
    const QFontMetricsF metrics(font);
    // Averaged over a run, as a run is drawn, so long lines and the cells under them stay aligned.
    cell = metrics.horizontalAdvance(QString(64, u'0')) / 64.0;
    // With cells of no width, an ASCII line of any length would seem to fit in one row.
    if (cell <= 0) {
        cell = 1;
    }
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = metrics.ascent();
    // Both caches hold widths measured in the old font; if kept, they would misplace text drawn in
    // the new one.
    charAdvances.clear();
    clusterAdvances.clear();
    layoutWidth = -1;
}

bool LogTextLayout::isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Returns the first line to lay out again: growing "a\nb" to "a\nbc" gives 1, a text that does not
// continue the old one gives 0.
qsizetype LogTextLayout::setText(const QString& newText)
{
    // Live output only grows: index and measure from the old last line on.
    const bool extends = !text.isEmpty() && newText.size() > text.size() && newText.startsWith(text);
    qsizetype from = 0;
    if (extends) {
        from = lineCount() - 1;
        // A final CR may turn out to be the first half of a CRLF, which moves the next line's
        // start. "a\r" has starts 0 and 2; grown to "a\r\nb" it has 0 and 3, so the line before is
        // indexed again too.
        if (text.endsWith(u'\r') && from > 0) {
            --from;
        }
    }
    text = newText;
    indexFrom(from);
    return from;
}

void LogTextLayout::indexFrom(qsizetype line)
{
    // Keeps the starts up to `line` itself, whose own start still holds, and scans on from there.
    // An empty index gets its first start, 0, this way.
    lineStarts.resize(size_t(line) + 1);
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = lineStarts.back(); i < size; ++i) {
        const char16_t c = chars[i];
        // No line break lies strictly between U+000D and U+2028, so most characters are passed
        // over with this one test.
        if (c > u'\r' && c < 0x2028) {
            continue;
        }
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n') {
            ++i;
            lineStarts.push_back(i + 1);
        } else if (isLineBreak(c)) {
            // A break at the very end opens an empty last line: "a\n" has starts 0 and 2.
            lineStarts.push_back(i + 1);
        }
    }
}

qsizetype LogTextLayout::lineEnd(qsizetype line) const
{
    if (line + 1 >= lineCount()) {
        return text.size();
    }
    const qsizetype next = lineStarts[size_t(line) + 1];
    // The end leaves out the break, which is two units for CRLF: in "ab\r\ncd" the next line
    // starts at 4 and this one ends at 2.
    if (next >= 2 && text.at(next - 1) == u'\n' && text.at(next - 2) == u'\r' &&
        next - 2 >= lineStarts[size_t(line)]) {
        return next - 2;
    }
    return next - 1;
}

void LogTextLayout::layoutFrom(qsizetype line, qreal width)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line == 0) {
        wrapBreaks.clear();
        widestLine = 0;
    } else {
        // layoutLine() stores an entry only for a line that wraps, so an old entry would outlive a
        // layout in which its line fits.
        for (auto it = wrapBreaks.begin(); it != wrapBreaks.end();) {
            it = it.key() >= line ? wrapBreaks.erase(it) : std::next(it);
        }
    }
    layoutWidth = width;
    // Entry l is the first row of line l, and a last entry holds the total: lines of 1, 3 and 1
    // rows give 0, 1, 4, 5. Each layoutLine() call appends to the entry before it, so the lines
    // before `line` must already be laid out.
    rowOfLine.resize(size_t(line) + 1);
    for (qsizetype l = line; l < lineCount(); ++l) {
        layoutLine(l);
    }
}

void LogTextLayout::layoutLine(qsizetype line)
{
    const qsizetype start = lineStarts[size_t(line)];
    const qsizetype end = lineEnd(line);
    const qreal width = layoutWidth;
    // Most lines are plain ASCII that fit: one row, one cell per character.
    if (!wraps || qreal(end - start) * cell <= width) {
        const char16_t* plain = reinterpret_cast<const char16_t*>(text.constData());
        bool simple = true;
        for (qsizetype i = start; i < end; ++i) {
            // One tab, control or non-ASCII character sends the line to the full measurement
            // below, because its width need not be one cell.
            simple &= isPrintableAscii(plain[i]);
        }
        if (simple) {
            if (!wraps) {
                widestLine = std::max(widestLine, qreal(end - start) * cell);
            }
            rowOfLine.push_back(rowOfLine.back() + 1);
            return;
        }
    }
    std::vector<qsizetype> breaks;
    qreal x = 0;
    qsizetype rowStart = start;
    // The last place a row may end: after blanks, and around wide (CJK) characters.
    qsizetype lastBreak = -1;
    qreal xAtBreak = 0;
    const QChar* chars = text.constData();
    for (qsizetype i = start; i < end;) {
        const char16_t c = chars[i].unicode();
        qsizetype length = 1;
        qreal advance;
        bool blank = false;
        if (isPrintableAscii(c) && c != u' ') {
            advance = cell;
        } else if (c == u' ') {
            advance = cell;
            blank = true;
        } else if (c == u'\t') {
            advance = nextTabStop(x) - x;
            blank = true;
        } else {
            advance = clusterAdvance(i, end, &length);
            if (advance > 1.5 * cell && i > rowStart) {
                lastBreak = i;
                xAtBreak = x;
            }
        }
        // Blanks hang past the edge; a row holds at least one character.
        if (wraps && !blank && x + advance > width && i > rowStart) {
            qsizetype breakAt = i;
            if (lastBreak > rowStart) {
                // The row ends at the last break place, and x keeps the width used since then.
                // With cells of 1 and a width of 8, "hello world" overflows at offset 8; the break
                // goes to 6 and x becomes 8 - 6 = 2.
                breakAt = lastBreak;
                x -= xAtBreak;
            } else {
                // A word longer than the row has no break place and is cut before the character
                // that does not fit.
                x = 0;
            }
            breaks.push_back(breakAt);
            rowStart = breakAt;
            // The old break place lies at or before the new row's start and must not be used for
            // it.
            lastBreak = -1;
        }
        x += advance;
        i += length;
        if (blank || advance > 1.5 * cell) {
            lastBreak = i;
            xAtBreak = x;
        }
    }
    // Counted before `breaks` is moved into the map, which leaves the vector without dependable
    // contents.
    const qsizetype rows = qsizetype(breaks.size()) + 1;
    if (!breaks.empty()) {
        wrapBreaks.insert(line, std::move(breaks));
    }
    if (!wraps) {
        widestLine = std::max(widestLine, x);
    }
    rowOfLine.push_back(rowOfLine.back() + rows);
}

qreal LogTextLayout::nextTabStop(qreal x) const
{
    // Moves to the next stop even from a stop: with stops 40 apart, x = 0 gives 40, and 40 gives
    // 80. The tiny addend treats an x just short of a stop through rounding as being on it, which
    // would otherwise make a tab of almost no width.
    return (std::floor(x / tabStop + 1e-9) + 1) * tabStop;
}

qreal LogTextLayout::clusterAdvance(qsizetype i, qsizetype end, qsizetype* length) const
{
    const char16_t c = text.at(i).unicode();
    if (isPrintableAscii(c)) {
        *length = 1;
        return cell;
    }
    // Controls take no room and are not drawn (escape sequences in raw output).
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {
        *length = 1;
        return 0;
    }
    // Nothing below U+0300 joins a character before it: a lone BMP character needs no cluster search.
    if (!QChar::isSurrogate(c) && (i + 1 >= end || text.at(i + 1).unicode() < 0x300)) {
        *length = 1;
        return charAdvance(c);
    }
    qsizetype units = 0;
    const char32_t base = codePointAt(text, i, end, &units);
    qsizetype j = i + units;
    bool paired = false;
    while (j < end) {
        qsizetype next = 0;
        const char32_t d = codePointAt(text, j, end, &next);
        if (extendsCluster(d)) {
            j += next;
            // A zero-width joiner also binds the code point after it, whatever that is, as in
            // joined emoji.
            if (d == 0x200D && j < end) {
                codePointAt(text, j, end, &next);
                j += next;
            }
        } else if (!paired && isRegionalIndicator(base) && isRegionalIndicator(d)) {
            // Two regional indicators make one flag. `paired` keeps a third from joining, so four
            // in a row give two clusters.
            j += next;
            paired = true;
        } else {
            break;
        }
    }
    *length = j - i;
    if (j - i == 1) {
        return charAdvance(c);
    }
    // Measured and cached as a whole, because the width of a joined cluster is not the sum of its
    // parts.
    const QString cluster = text.mid(i, j - i);
    auto found = clusterAdvances.constFind(cluster);
    if (found == clusterAdvances.constEnd()) {
        found = clusterAdvances.insert(cluster, QFontMetricsF(font).horizontalAdvance(cluster));
    }
    return *found;
}

qreal LogTextLayout::charAdvance(char16_t c) const
{
    auto found = charAdvances.constFind(c);
    if (found == charAdvances.constEnd()) {
        found = charAdvances.insert(c, QFontMetricsF(font).horizontalAdvance(QChar(c)));
    }
    return *found;
}

qsizetype LogTextLayout::rowCount() const
{
    return rowOfLine.back();
}

qsizetype LogTextLayout::lineOfOffset(qsizetype offset) const
{
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return std::max<qsizetype>(0, qsizetype(it - lineStarts.begin()) - 1);
}

qsizetype LogTextLayout::lineOfRow(qsizetype row) const
{
    const auto last = rowOfLine.end() - 1;
    const auto it = std::upper_bound(rowOfLine.begin(), last, row);
    return std::clamp<qsizetype>(qsizetype(it - rowOfLine.begin()) - 1, 0, lineCount() - 1);
}

LogTextLayout::Segment LogTextLayout::rowSegment(qsizetype row) const
{
    const qsizetype line = lineOfRow(row);
    Segment segment{lineStarts[size_t(line)], lineEnd(line)};
    const auto breaks = wrapBreaks.constFind(line);
    if (breaks != wrapBreaks.constEnd()) {
        // The row's place within its line. For a line from 0 to 11 with a break at 6, place 0
        // covers 0 to 6 and place 1 covers 6 to 11.
        const qsizetype index = row - rowOfLine[size_t(line)];
        const std::vector<qsizetype>& at = *breaks;
        if (index > 0 && index <= qsizetype(at.size())) {
            segment.start = at[size_t(index) - 1];
        }
        if (index < qsizetype(at.size())) {
            segment.end = at[size_t(index)];
        }
    }
    return segment;
}

qsizetype LogTextLayout::rowOfOffset(qsizetype offset) const
{
    const qsizetype line = lineOfOffset(offset);
    qsizetype row = rowOfLine[size_t(line)];
    const auto breaks = wrapBreaks.constFind(line);
    if (breaks != wrapBreaks.constEnd()) {
        // An offset equal to a break counts as the start of the lower row, not the end of the
        // upper one.
        row += qsizetype(std::upper_bound(breaks->begin(), breaks->end(), offset) - breaks->begin());
    }
    return row;
}

qreal LogTextLayout::xOfOffset(Segment segment, qsizetype offset) const
{
    qreal x = 0;
    for (qsizetype i = segment.start; i < segment.end && i < offset;) {
        const char16_t c = text.at(i).unicode();
        qsizetype length = 1;
        const qreal advance = c == u'\t' ? nextTabStop(x) - x : clusterAdvance(i, segment.end, &length);
        // An offset inside a cluster gives the x of the cluster's start, since its parts have no
        // positions of their own.
        if (i + length > offset) {
            break;
        }
        x += advance;
        i += length;
    }
    return x;
}

qsizetype LogTextLayout::offsetAtX(Segment segment, qreal x) const
{
    qreal at = 0;
    for (qsizetype i = segment.start; i < segment.end;) {
        const char16_t c = text.at(i).unicode();
        qsizetype length = 1;
        const qreal advance = c == u'\t' ? nextTabStop(at) - at : clusterAdvance(i, segment.end, &length);
        // The nearer edge wins: with 10 px cells, x = 14 gives offset 1 and x = 15 gives 2. A
        // cluster is stepped over as a whole, and an x past the text gives the segment's end.
        if (x < at + advance / 2) {
            return i;
        }
        at += advance;
        i += length;
    }
    return segment.end;
}

} // namespace velmora

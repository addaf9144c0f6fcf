/*
 * Shows a text whole or cut in the middle, depending on the label's current width and font. The
 * uncut text is kept apart from the label's own text, which holds the fitted lines joined by line
 * breaks. Setting a text, a resize and a font change lead to the same refit, which always starts
 * from the uncut text, so a label that grows gets its characters back.
 */
#include "ui/jobdetail/ElidedLabel.h"

#include <QEvent>
#include <QTextLayout>

namespace velmora {

namespace {

/** The text broken into the lines it takes in `width`, or nothing when it needs more than `maxLines`. */
std::optional<QStringList> lay(const QString& text, const QFont& font, int width, int maxLines)
{
    // `text` and the laid-out copy are the same string, so each line's start and length can index
    // straight into it.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A further valid line once `maxLines` are stored proves that text is left over: with a
        // limit of 2, the third line ends the attempt.
        if (lines.size() == maxLines) {
            layout.endLayout();
            return std::nullopt;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

} // namespace

ElidedLabel::ElidedLabel(const QString& text, ThemeColor role, int maxLines, QWidget* parent)
    : VelmoraLabel(QString(), role, parent)
    , m_maxLines(std::max(1, maxLines))
{
    // Ignored makes the layout disregard the text's width, so a long path is cut instead of
    // widening its container.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    refit();
    updateGeometry();
}

QString ElidedLabel::fitted(const QString& text, const QFont& font, int width, int maxLines)
{
    // Before the first layout there may be no usable width; the text then stays uncut until a
    // resize.
    if (width <= 0 || text.isEmpty()) {
        return text;
    }
    if (const std::optional<QStringList> whole = lay(text, font, width, maxLines)) {
        return whole->join(u'\n');
    }
    // The most characters that still fit with an ellipsis between the two halves.
    const QString ellipsis = QStringLiteral("…");
    // Binary search over the number of characters kept. For 10 characters the range is 0 to 9, as
    // all 10 have already failed; the first try keeps 4, two at each end. An odd count gives the
    // extra one to the head: 5 becomes 3 and 2.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    // If not even one character fits beside it, the ellipsis alone is shown.
    QStringList best = {ellipsis};
    while (low <= high) {
        const qsizetype kept = (low + high) / 2;
        const qsizetype head = (kept + 1) / 2;
        const QString candidate = text.left(head) + ellipsis + text.right(kept - head);
        if (const std::optional<QStringList> lines = lay(candidate, font, width, maxLines)) {
            best = *lines;
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    return best.join(u'\n');
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int lines = qMax(1, int(text().count(u'\n')) + 1);
    // The first 60 characters bound the preferred width, however long the text is.
    return {metrics.horizontalAdvance(m_full.left(60)) + 2, metrics.lineSpacing() * lines + 1};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int lines = qMax(1, int(text().count(u'\n')) + 1);
    return {0, metrics.lineSpacing() * lines + 1};
}

int ElidedLabel::heightForWidth(int width) const
{
    // The same 2 pixels are taken off as in `refit`, so the height matches the lines really shown.
    const int lines = int(fitted(m_full, font(), width - 2, m_maxLines).count(u'\n')) + 1;
    return QFontMetrics(font()).lineSpacing() * lines + 1;
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    VelmoraLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    VelmoraLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
    }
}

// Fits the text again and asks for a new layout only when the number of lines or the minimum
// height has changed; a different cut with as many lines needs just the new text.
void ElidedLabel::refit()
{
    const QString shown = fitted(m_full, font(), width() - 2, m_maxLines);
    bool changed = false;
    if (shown != text()) {
        changed = shown.count(u'\n') != text().count(u'\n');
        setText(shown);
    }
    // Containers that do not ask for height-for-width still make room for the second line. Measured in
    // the current font: a font set after the text (as callers do) changes the height, not the line count.
    if (m_maxLines > 1) {
        const int needed = QFontMetrics(font()).lineSpacing() * int(shown.count(u'\n') + 1) + 1;
        if (minimumHeight() != needed) {
            setMinimumHeight(needed);
            changed = true;
        }
    }
    if (changed) {
        updateGeometry();
    }
}

} // namespace velmora

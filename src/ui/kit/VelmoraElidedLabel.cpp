/*
 * Keeps the full text apart from the text that QLabel shows, and works out the shown text again
 * when the full text, line limit, width or font changes. Each such change ends in refit(), which
 * gets the string from fitted() for the width that room() leaves. The size hints count the line
 * breaks in the fitted text to find the height. Text must be set through setFullText(), because
 * the next refit replaces what setText() put there.
 */
#include "ui/kit/VelmoraElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

namespace velmora {

namespace {

constexpr QChar kEllipsis(0x2026);

} // namespace

VelmoraElidedLabel::VelmoraElidedLabel(const QString& text, ThemeColor role, QWidget* parent)
    : VelmoraLabel(QString(), role, parent)
{
    // fitted() puts the line breaks in itself, so QLabel must not wrap the result again.
    setWordWrap(false);
    setFullText(text);
}

void VelmoraElidedLabel::setFullText(const QString& text)
{
    // An empty text passes even when the full text is already empty, so the constructor's call
    // still runs a first refit.
    if (text == m_full && !text.isEmpty()) {
        return;
    }
    m_full = text;
    refit();
    updateGeometry();
}

void VelmoraElidedLabel::setMaximumLines(int lines)
{
    m_maximumLines = std::max(lines, 1);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maximumLines > 1);
    setSizePolicy(policy);
    refit();
    updateGeometry();
}

// With a limit of 3, the loop takes two wrapped lines, and the third only marks where the rest
// begins; that rest is elided as one piece. If the text ends sooner, rest equals its size and no
// further line is added.
QString VelmoraElidedLabel::fitted(const QString& text, const QFont& font, int width, int maximumLines)
{
    const QFontMetrics metrics(font);
    width = std::max(width, 0);
    if (maximumLines <= 1 || text.isEmpty()) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    qsizetype rest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            rest = line.textStart();
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (rest < text.size()) {
        // The last line takes all that is left, cut at its end when it does not fit.
        lines.append(metrics.elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width));
    }
    return lines.join(u'\n');
}

int VelmoraElidedLabel::room(int width) const
{
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

int VelmoraElidedLabel::linesHeight(int lines) const
{
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    // The first line counts its full height and each further one the line spacing, so three lines
    // need height + 2 * lineSpacing plus the margins.
    return metrics.height() + (lines - 1) * metrics.lineSpacing() + 2 * margin() + margins.top() + margins.bottom();
}

QSize VelmoraElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int lines = int(text().count(u'\n')) + 1;
    // Measures the full text, not the shown one: a label that was once narrowed would otherwise
    // ask only for its cut width and not grow back.
    return {QFontMetrics(font()).horizontalAdvance(m_full) + 2 * margin() + margins.left() + margins.right(),
            linesHeight(lines)};
}

QSize VelmoraElidedLabel::minimumSizeHint() const
{
    return {0, linesHeight(int(text().count(u'\n')) + 1)};
}

int VelmoraElidedLabel::heightForWidth(int width) const
{
    return linesHeight(int(fitted(m_full, font(), room(width), m_maximumLines).count(u'\n')) + 1);
}

void VelmoraElidedLabel::resizeEvent(QResizeEvent* event)
{
    VelmoraLabel::resizeEvent(event);
    refit();
}

void VelmoraElidedLabel::changeEvent(QEvent* event)
{
    VelmoraLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void VelmoraElidedLabel::refit()
{
    const QString shown = fitted(m_full, font(), room(width()), m_maximumLines);
    m_elided = shown.endsWith(kEllipsis) && !m_full.endsWith(kEllipsis);
    if (shown != text()) {
        // Must be compared before setText() replaces the old text; the height hints depend on the
        // number of lines.
        const bool linesChanged = shown.count(u'\n') != text().count(u'\n');
        setText(shown);
        if (linesChanged) {
            updateGeometry();
        }
    }
    // Only a cut text needs the tooltip; a whole one would just repeat what is on screen.
    const QString tip = m_elided ? m_full : QString();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

} // namespace velmora

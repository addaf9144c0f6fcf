#include "ui/kit/VelmoraLogTextView.h"

#include "core/present/log/LogViewerText.h"
#include "ui/kit/VelmoraTheme.h"

#include <QScrollBar>
#include <QTextBlock>

namespace velmora {

VelmoraLogTextView::VelmoraLogTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("logTextView"));
    setAccessibleName(QStringLiteral("ログ出力"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setFont(VelmoraTheme::mono(13.5));
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(12);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VelmoraLogTextView::didScroll);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &VelmoraLogTextView::onRangeChanged);
}

void VelmoraLogTextView::apply(const QString& text, bool wraps, bool followsTail)
{
    m_updating = true;
    m_followsTail = followsTail;

    setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (text != m_shown) {
        setWordWrapMode(LogViewerText::hasLongUnbrokenRun(text) ? QTextOption::WrapAnywhere
                                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);

    const QTextCursor oldCursor = textCursor();
    const LogSelection oldSelection{oldCursor.selectionStart(), oldCursor.selectionEnd() - oldCursor.selectionStart()};
    const int oldVertical = verticalScrollBar()->value();
    const int oldHorizontal = horizontalScrollBar()->value();

    if (text != m_shown) {
        // Replacing resets the selection and the scroll position; both are restored below.
        setPlainText(text);
        m_shown = text;
        const qsizetype length = document()->characterCount() - 1;
        const LogSelection kept = LogViewerText::clampSelection(oldSelection, length);
        QTextCursor cursor(document());
        cursor.setPosition(int(kept.location));
        cursor.setPosition(int(kept.location + kept.length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }

    // Lay out every line now, so the scroll range is final before scrolling in it.
    if (wraps) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            document()->documentLayout()->blockBoundingRect(block);
        }
    }

    if (followsTail && oldSelection.length == 0) {
        scrollToEnd();
    } else {
        verticalScrollBar()->setValue(oldVertical);
        horizontalScrollBar()->setValue(oldHorizontal);
    }
    m_updating = false;
}

bool VelmoraLogTextView::isAtEnd() const
{
    // The scroll bar counts lines here; measure in pixels as the slack is given in pixels.
    const QScrollBar* bar = verticalScrollBar();
    const double line = fontMetrics().lineSpacing();
    const double viewportHeight = viewport()->height();
    return LogViewerText::isAtEnd(bar->value() * line + viewportHeight, bar->maximum() * line + viewportHeight);
}

void VelmoraLogTextView::didScroll()
{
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
    // A range that grows after the update (late layout, a narrower view) keeps a followed tail in view.
    if (m_followsTail && !textCursor().hasSelection()) {
        m_updating = true;
        scrollToEnd();
        m_updating = false;
        return;
    }
    didScroll();
}

void VelmoraLogTextView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace velmora

namespace velmora {

void VelmoraLogTextView::paintEvent(QPaintEvent* event)
{
    // Resolved at paint time so an appearance switch recolours the text.
    QPalette colours = palette();
    colours.setColor(QPalette::Text, VelmoraTheme::textPrimary(this));
    colours.setColor(QPalette::Base, Qt::transparent);
    setPalette(colours);
    QPlainTextEdit::paintEvent(event);
}

} // namespace velmora

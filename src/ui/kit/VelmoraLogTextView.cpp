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

    styleScrollBars();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VelmoraLogTextView::didScroll);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &VelmoraLogTextView::onRangeChanged);
}

void VelmoraLogTextView::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // The application palette changes with the appearance; the bars take the new colours with it.
    if (event->type() == QEvent::PaletteChange) {
        styleScrollBars();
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
        if (bar->styleSheet() != sheet) {
            bar->setStyleSheet(sheet);
        }
    }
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

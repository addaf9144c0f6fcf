#include "ui/jobdetail/BoundedTextArea.h"

#include "ui/kit/VelmoraLabel.h"
#include "ui/kit/VelmoraTheme.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace velmora {

BoundedTextArea::BoundedTextArea(const QString& text, const QString& emptyText, qreal size, ThemeColor role,
                                 int maxHeight, bool showsScrollBar, QWidget* parent)
    : QScrollArea(parent)
    , m_label(new VelmoraLabel(text.isEmpty() ? emptyText : text, role))
    , m_maxHeight(maxHeight)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(showsScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Text only, and the card's "コピー" takes all of it: not a stop that would show no mark.
    setFocusPolicy(Qt::NoFocus);
    m_label->setFont(VelmoraTheme::mono(size));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setWidget(m_label);
    // setWidget turns the background on; the card behind must show through.
    m_label->setAutoFillBackground(false);
    setFixedHeight(wantedHeight(400));
}

int BoundedTextArea::wantedHeight(int width) const
{
    const int scrollBar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    const int needed = m_label->heightForWidth(std::max(1, width - scrollBar));
    return std::clamp(needed > 0 ? needed : m_label->sizeHint().height(), 1, m_maxHeight);
}

QSize BoundedTextArea::sizeHint() const
{
    return {QScrollArea::sizeHint().width(), height()};
}

QSize BoundedTextArea::minimumSizeHint() const
{
    return {0, height()};
}

void BoundedTextArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The height follows the width the text wraps in; a new width settles in one more pass.
    if (event->size().width() != m_lastWidth) {
        m_lastWidth = event->size().width();
        const int wanted = wantedHeight(m_lastWidth);
        if (wanted != height()) {
            setFixedHeight(wanted);
        }
    }
}

} // namespace velmora

/*
 * Offers two checkable segments of which one is selected, and keeps their checked states in step
 * with m_selection. Clicks and arrow keys go through choose(), which calls setSelection() and
 * emits only on a real change, while the owner calls setSelection() directly and causes no signal.
 * The segments paint themselves; the picker paints the well behind them and filters their key
 * presses.
 */
#include "ui/kit/VelmoraLogPicker.h"

#include "ui/kit/VelmoraTheme.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr qreal kPickerRadius = 9;

/** One segment: selected, hovered and focused looks painted from the theme. */
class LogSegmentButton : public QAbstractButton
{
public:
    LogSegmentButton(LogStream stream, QWidget* parent)
        : QAbstractButton(parent)
        , m_stream(stream)
    {
        setText(toString(stream));
        setAccessibleName(toString(stream));
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        // Brings a repaint on enter and leave, which the underMouse() test in paintEvent() relies
        // on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(26);
    }

    LogStream stream() const { return m_stream; }

    void focusInEvent(QFocusEvent* event) override
    {
        // Remembers whether Tab or Backtab brought the focus. The picker passes the same reason
        // for arrow keys, so those show the ring too.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

    QSize sizeHint() const override
    {
        // Measured in semibold, the weight of the selected look, so a segment keeps its width when
        // the selection moves. The 28 leaves 14 px on each side of the text.
        const QFontMetrics metrics(VelmoraTheme::ui(13, FontWeight::Semibold));
        return {metrics.horizontalAdvance(text()) + 28, 26};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const bool hovered = underMouse();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kPickerRadius, kPickerRadius);
        if (selected) {
            painter.fillPath(shape, VelmoraTheme::surface(this));
        } else if (hovered) {
            painter.fillPath(shape, VelmoraTheme::surfaceMuted(this));
        }
        // Focus shows as this border, and only where the keyboard put it: a panel that opens with the picker
        // focused shows no ring until the user tabs.
        if (hasFocus() && m_keyboardFocus) {
            QPainterPath inner;
            // The path is inset by half the pen width, so the stroke stays inside the segment; the
            // 1 px border below uses 0.5 for the same reason.
            inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kPickerRadius - 1, kPickerRadius - 1);
            painter.setPen(QPen(VelmoraTheme::info(this), 2));
            painter.drawPath(inner);
        } else if (selected) {
            QPainterPath inner;
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPickerRadius - 0.5,
                                 kPickerRadius - 0.5);
            painter.setPen(QPen(VelmoraTheme::borderStrong(this), 1));
            painter.drawPath(inner);
        }
        painter.setFont(VelmoraTheme::ui(13, selected ? FontWeight::Semibold : FontWeight::Medium));
        painter.setPen(selected ? VelmoraTheme::textPrimary(this) : VelmoraTheme::textSecondary(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    // Replaces the toggle a checkable button does on a click. The two segments share no exclusive
    // group, so the other one is unchecked by VelmoraLogPicker::setSelection().
    void nextCheckState() override
    {
        // Clicking the selected segment keeps it selected.
        setChecked(true);
    }

private:
    LogStream m_stream;
    bool m_keyboardFocus = false;
};

} // namespace

VelmoraLogPicker::VelmoraLogPicker(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("logStreamPicker"));
    setAccessibleName(QStringLiteral("ログの種類"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_stdout = new LogSegmentButton(LogStream::Stdout, this);
    m_stdout->setObjectName(QStringLiteral("stdoutSegmentButton"));
    m_stderr = new LogSegmentButton(LogStream::Stderr, this);
    m_stderr->setObjectName(QStringLiteral("stderrSegmentButton"));
    for (QAbstractButton* button : {m_stdout, m_stderr}) {
        row->addWidget(button);
        button->installEventFilter(this);
        // The cast holds because both buttons were created as LogSegmentButton just above.
        const LogStream stream = static_cast<LogSegmentButton*>(button)->stream();
        connect(button, &QAbstractButton::clicked, this, [this, button, stream] {
            // The mouse reason keeps the focus ring off a segment that gains focus here.
            button->setFocus(Qt::MouseFocusReason);
            choose(stream);
        });
    }
    // Matches the initial value of m_selection; nothing is emitted, as no choice was made.
    m_stdout->setChecked(true);
}

QAbstractButton* VelmoraLogPicker::segment(LogStream stream) const
{
    return stream == LogStream::Stderr ? m_stderr : m_stdout;
}

void VelmoraLogPicker::setSelection(LogStream stream)
{
    m_selection = stream;
    // setChecked() does not emit clicked, so these calls cannot come back into choose().
    m_stdout->setChecked(stream == LogStream::Stdout);
    m_stderr->setChecked(stream == LogStream::Stderr);
    update();
}

void VelmoraLogPicker::choose(LogStream stream)
{
    // Taken before setSelection() overwrites m_selection. The signal follows the update, so a slot
    // that reads selection() sees the new stream.
    const bool changed = stream != m_selection;
    setSelection(stream);
    if (changed) {
        emit selectionChanged(stream);
    }
}

// Sees the keys before the focused segment does. Left on stdout finds the selection unchanged, so
// it emits nothing but still keeps the focus there and the key is used up.
bool VelmoraLogPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_stdout || watched == m_stderr)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const LogStream target = key == Qt::Key_Left ? LogStream::Stdout : LogStream::Stderr;
            choose(target);
            // Focus moves after the selection, with the Tab reason so that the segment draws its
            // ring.
            segment(target)->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Taken here because QAbstractButton would use these keys to move the focus to a
        // neighbouring button.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VelmoraLogPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kPickerRadius, kPickerRadius);
    painter.fillPath(shape, VelmoraTheme::surfaceMuted(this));
    // The muted well alone barely differs from the card it sits on; its outline marks the control.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPickerRadius - 0.5, kPickerRadius - 0.5);
    painter.setPen(QPen(VelmoraTheme::controlBorder(this), 1));
    painter.drawPath(outline);
}

} // namespace velmora

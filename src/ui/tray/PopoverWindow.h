#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace velmora {

/**
 * The window the popover content lives in: a frameless popup next to the tray icon (or at the pointer
 * when the tray does not tell where its icon is), or a normal window where it cannot be placed. The
 * content is handed in once and kept, so the popover shows the same view every time. Like any popup it
 * closes on a click elsewhere.
 */
class PopoverWindow : public QWidget
{
    Q_OBJECT

public:
    /**
     * A click on the tray icon first closes the open popup (it is a click outside it) and then arrives as
     * a tray click; within this time after closing, that click must not open the popup again.
     */
    static constexpr int reopenGuardMs = 200;

    explicit PopoverWindow(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void setContentSize(const QSize& size);
    QSize contentSize() const { return m_contentSize; }

    /** Closes the popover when it is shown, else shows it at `anchor` (the tray icon; may be empty). */
    void toggle(const QRect& anchor);
    /** Shows it at `anchor`, or at the pointer when `anchor` is empty. */
    void present(const QRect& anchor);
    void dismiss();

    /** Whether the last `present` fell back to a normal window. */
    bool isNormalWindow() const { return m_normalWindow; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void setNormalWindow(bool normal);

    QPointer<QWidget> m_content;
    QSize m_contentSize;
    bool m_normalWindow = false;
    QElapsedTimer m_hiddenAt;
};

} // namespace velmora

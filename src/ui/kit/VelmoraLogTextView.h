#pragma once

#include <QPlainTextEdit>

namespace velmora {

/**
 * The read-only, selectable output view of the log panel. It follows the end of the text while the
 * panel asks it to and nothing is selected, and tells the panel when the user scrolls away from the
 * end or back to it. Its own scrolling during an update is never mistaken for the user's.
 */
class VelmoraLogTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit VelmoraLogTextView(QWidget* parent = nullptr);

    /**
     * Shows `text`, replacing the document only when it differs; the old selection is kept, clamped to
     * the new length. Then scrolls to the end when following with nothing selected, else keeps the
     * scroll position.
     */
    void apply(const QString& text, bool wraps, bool followsTail);

    bool followsTail() const { return m_followsTail; }

    /** Whether the visible bottom is within the slack of the document's end. */
    bool isAtEnd() const;

signals:
    void followsTailChanged(bool follows);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void styleScrollBars();
    void didScroll();
    void onRangeChanged();
    void scrollToEnd();

    QString m_shown;
    bool m_updating = false;
    bool m_followsTail = true;
};

} // namespace velmora

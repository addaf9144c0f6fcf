#pragma once

#include "services/shell/ToastCenter.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QShortcut;
class QVariantAnimation;

namespace velmora {

/**
 * The toast card over a window's content: bottom centre, 46 px above the edge, showing the toast
 * center's current message. It exists only while a message does, so the window's content below stays
 * clickable; Ctrl+Z reaches it only while the message offers an undo.
 */
class ToastView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int bottomMargin = 46;

    /** Lays the card over `host` (usually the main window's central widget). */
    ToastView(ToastCenter& center, QWidget* host);

    /** Turns the move-and-fade transition off (tests) or on; the state always changes at once. */
    static void setAnimationsEnabled(bool enabled);

    /** The text as shown: at most two lines, the rest elided. */
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void place();
    QRect finalGeometry() const;
    void animate(bool appearing);
    void applyShadow();
    /** Hides the toast; a focus inside it goes back to where it came from, or to the host. */
    void leave();

    ToastCenter& m_center;
    QPointer<QWidget> m_host;
    /** The control the keyboard came from into the toast. */
    QPointer<QWidget> m_focusBefore;
    QWidget* m_dot = nullptr;
    QLabel* m_textLabel = nullptr;
    QWidget* m_divider = nullptr;
    QAbstractButton* m_undoButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QShortcut* m_undoShortcut = nullptr;
    QVariantAnimation* m_transition = nullptr;
    bool m_leaving = false;
};

/** Puts the toast card of `center` over `host`; the card belongs to the host. */
ToastView* velmoraToastOverlay(QWidget* host, ToastCenter& center);

} // namespace velmora

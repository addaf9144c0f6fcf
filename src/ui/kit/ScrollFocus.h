#pragma once

class QScrollArea;
class QWidget;

namespace velmora {

/**
 * Makes a scroll area a passage for the keyboard instead of a stop of its own: it takes no focus (it would
 * show no mark), and a control inside it that the user moves the focus to, by Tab or Shift+Tab from
 * whichever side, or by a shortcut, is scrolled into view with room around it for its ring. A control that
 * gets its focus back after its own work, or when its window is activated again, leaves the view where the
 * user put it.
 */
class ScrollFocus
{
public:
    static void follow(QScrollArea& scroll);
    /** Gives the focus to `control` for an action of the user's that hands it on, and brings it into view. */
    static void handTo(QWidget& control);
};

} // namespace velmora

#pragma once

class QScrollArea;

namespace velmora {

/**
 * Makes a scroll area a passage for the keyboard instead of a stop of its own: it takes no focus (it would
 * show no mark), and a control inside it that gets the focus, from whichever side the Tab comes, is scrolled
 * into view with room around it for its ring.
 */
class ScrollFocus
{
public:
    static void follow(QScrollArea& scroll);
};

} // namespace velmora

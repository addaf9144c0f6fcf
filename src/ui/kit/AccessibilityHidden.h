#pragma once

class QWidget;

namespace velmora {

/**
 * Takes purely decorative widgets (the window background, header icons) out of what assistive
 * technology reads: they report no role and an invisible state.
 */
class AccessibilityHidden
{
public:
    /** Call before the widget is first queried for accessibility (normally in its constructor). */
    static void hide(QWidget* widget);
    static bool isHidden(const QWidget* widget);
};

} // namespace velmora

#pragma once

class QWidget;

namespace velmora {

/**
 * The keyboard focus of a control that is disabled or hidden while the work it started runs. Qt would hand
 * the focus to the next control in the chain (often the first of the window), so a keyboard user would lose
 * their place: instead it waits, unmarked, on the nearest container still enabled, and comes back to the
 * control when the work ends, or to `successor` when that took the control's place; unless the user has
 * moved it meanwhile.
 */
class WorkFocus
{
public:
    /** Shows and enables `control` as given, keeping its focus as above. */
    static void set(QWidget& control, bool visible, bool enabled, QWidget* successor = nullptr);
};

} // namespace velmora

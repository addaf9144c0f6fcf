/*
 * Stores the new value before emitting, so a directly connected slot calling `isVisible()` sees
 * it.
 */
#include "services/shell/WindowVisibility.h"

namespace velmora {

void WindowVisibility::set(bool visible)
{
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    emit visibilityChanged(visible);
}

} // namespace velmora

#pragma once

class QWindow;

namespace velmora {

/**
 * Asks the window manager to bring `window` to the front and focus it, as a request the user made
 * (launching the application again), which managers honour where they refuse an application's own
 * `activateWindow()`. Gives false where the desktop offers no such request; then nothing is sent.
 */
bool requestWindowActivation(QWindow& window);

} // namespace velmora

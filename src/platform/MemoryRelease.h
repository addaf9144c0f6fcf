#pragma once

namespace velmora {

/**
 * Hands memory the allocator holds free back to the system, after a large part of the process's objects went
 * (a window's widgets and buffers); a long-running tray process would otherwise keep its peak for good.
 */
void releaseFreeMemory();

} // namespace velmora

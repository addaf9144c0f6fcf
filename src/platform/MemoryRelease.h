#pragma once

#include <QtGlobal>

namespace velmora {

/**
 * Sets the allocator up so that memory freed in bulk goes back to the system, from every thread's arena;
 * call it first thing in main, before other threads exist.
 */
void configureMemoryRelease();

/**
 * Hands memory the allocator holds free back to the system, after a large part of the process's objects went
 * (a window's widgets and buffers); a long-running tray process would otherwise keep its peak for good.
 */
void releaseFreeMemory();

/**
 * Asks the kernel to reclaim the pages of mapped files (libraries, fonts) this process has touched, once it
 * goes quiet in the background; what it still uses is read back from the page cache when next touched.
 * Gives the number of mappings advised.
 */
qsizetype releaseMappedFilePages();

} // namespace velmora

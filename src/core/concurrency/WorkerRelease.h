#pragma once

#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

/**
 * Lets go of a value on a worker thread. A run's output can take hundreds of megabytes and a run history
 * hundreds of thousands of entries: freeing either takes long enough to stall the thread that let go. Where
 * the value shares its data, whoever lets go last frees it.
 */
class WorkerRelease
{
public:
    WorkerRelease() = delete;

    template <typename T>
    static void drop(T&& value)
    {
        auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
        // Past the global pool's end (the process exiting) there is no worker left: it goes here.
        if (QThreadPool* workers = QThreadPool::globalInstance()) {
            // Moved into the task: no reference stays here to be freed on this thread after all.
            workers->start([held = std::move(held)]() mutable { held.reset(); });
        }
    }
};

} // namespace velmora

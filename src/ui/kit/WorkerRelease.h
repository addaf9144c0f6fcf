#pragma once

#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

/**
 * Lets go of a value on a worker thread. The output of a run can take hundreds of megabytes, and giving
 * that much back to the system takes long enough to stall the main thread when a sheet closes; where the
 * value shares its data, whoever lets go last frees it.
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

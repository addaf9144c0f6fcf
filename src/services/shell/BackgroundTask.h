#pragma once

#include "services/shell/NewestWins.h"
#include "services/shell/Outcome.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

class QObject;
class QThreadPool;

namespace velmora {

/**
 * Runs a function on a worker pool and hands its outcome to a receiver on the receiver's thread. What
 * the function throws arrives as the outcome's error, never as an exception. Nothing arrives once the
 * receiver is destroyed: the hand-over belongs to it. Start a task on the receiver's thread.
 */
class BackgroundTask
{
public:
    /**
     * Runs `work` on `pool` (the global pool when null); `done` gets an Outcome of what `work` returns.
     * The future ends with the work, so whoever owns what the work reads can wait for it.
     */
    template <typename Work, typename Done>
    static QFuture<void> run(QObject* receiver, Work work, Done done, QThreadPool* pool = nullptr)
    {
        return start(receiver, pool, wrap(std::move(work), std::move(done)), nullptr);
    }

    /**
     * As run(), but `done` is called only if no later request was numbered by `newest` meanwhile.
     * `newest` must live as long as the receiver (make it one of its members).
     */
    template <typename Work, typename Done>
    static QFuture<void> runNewest(QObject* receiver, NewestWins& newest, Work work, Done done,
                                   QThreadPool* pool = nullptr)
    {
        return start(receiver, pool, wrap(std::move(work), std::move(done)), &newest);
    }

private:
    /** Made on the worker: hands the outcome it holds to `done` once called on the receiver's thread. */
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery()>;

    template <typename Work, typename Done>
    static Job wrap(Work work, Done done)
    {
        using T = std::invoke_result_t<Work&>;
        static_assert(!std::is_void_v<T>, "the work returns the value its receiver gets");
        return [work = std::move(work), done = std::move(done)]() mutable -> Delivery {
            Outcome<T> outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = currentError();
            }
            return [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); };
        };
    }

    static QFuture<void> start(QObject* receiver, QThreadPool* pool, Job job, NewestWins* newest);
    /** The description of the exception being handled; call only inside a catch. */
    static QString currentError();
};

} // namespace velmora

#pragma once

#include "services/shell/Outcome.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace velmora {

/**
 * One long-lived thread that runs functions one after another in the order they were posted and hands
 * each outcome straight to a receiver on the receiver's thread: one wake-up each way, no pool and no
 * watcher in between. What a function throws arrives as the outcome's error. Nothing arrives once the
 * receiver is gone. The thread starts with the first post; destruction runs what was posted, then joins,
 * so a receiver must outlive its worker (make the worker one of its members).
 */
class SerialWorker
{
public:
    SerialWorker() = default;
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    template <typename Work, typename Done>
    void post(QObject* receiver, Work work, Done done)
    {
        using T = std::invoke_result_t<Work&>;
        static_assert(!std::is_void_v<T>, "the work returns the value its receiver gets");
        enqueue([receiver, work = std::move(work), done = std::move(done)]() mutable {
            Outcome<T> outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = currentError();
            }
            // Queued to the receiver: dropped by Qt when the receiver is destroyed before it is delivered.
            QMetaObject::invokeMethod(
                receiver, [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); },
                Qt::QueuedConnection);
        });
    }

private:
    void enqueue(std::function<void()> task);
    void loop();
    /** The description of the exception being handled; call only inside a catch. */
    static QString currentError();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace velmora

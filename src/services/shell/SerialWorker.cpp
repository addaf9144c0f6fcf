/*
 * Keeps a queue guarded by one mutex and drained by one thread: posting appends and wakes the
 * thread, which takes one task at a time and runs it unlocked. Destruction sets a stop flag that
 * ends the loop only once the queue is empty.
 */
#include "services/shell/SerialWorker.h"

#include <exception>

namespace velmora {

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialWorker::enqueue(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // Checked under the lock so that concurrent first posts start just one thread; it waits on
        // the mutex until this block ends.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { loop(); });
        }
    }
    m_wake.notify_one();
}

void SerialWorker::loop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return !m_tasks.empty() || m_stopping; });
        if (m_tasks.empty()) {
            return; // stopping, and everything posted has run
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr; // what the task captured goes on this thread, outside the lock
        lock.lock();
    }
}

QString SerialWorker::currentError()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace velmora

#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::test {

/** Makes a FIFO at `path` (mode 0600), creating the missing folders; false when that fails. */
bool makeFifo(const QString& path);

/**
 * Keeps a test that reads FIFOs from hanging when the code under test waits on one. Once `limit` has passed
 * without the watchdog being destroyed, it opens each FIFO for writing and closes it again, over and over:
 * that ends a reader blocked in open(2), and its read then sees the end of the file. The test then checks
 * `fired()` and fails instead of hanging for ever. The limit is a last resort, not a measure of speed: code
 * that never waits on a FIFO finishes without it whatever the machine's load.
 */
class FifoWatchdog
{
public:
    explicit FifoWatchdog(QStringList fifos, std::chrono::milliseconds limit = std::chrono::seconds(30));
    ~FifoWatchdog();

    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    /** Whether the limit passed and the FIFOs had to be released. */
    bool fired() const { return m_fired; }

private:
    void watch(std::chrono::milliseconds limit);

    QStringList m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace velmora::test

#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::test {

/** Makes a FIFO at `path` (mode 0600), creating the missing folders; false when that fails. */
bool makeFifo(const QString& path);

/** The end of a FIFO the code under test opens, and so may wait on. */
enum class FifoEnd { Reading, Writing };

/**
 * Keeps a test from hanging when the code under test waits on a FIFO. Once `limit` has passed without the
 * watchdog being destroyed, it releases each FIFO over and over until the end: for code that reads, by
 * opening it for writing and closing it again, which ends a reader blocked in open(2), whose read then sees
 * the end of the file; for code that writes, by holding it open for reading and draining it, which ends a
 * writer blocked in open(2) and keeps its writes from filling the pipe. The test then checks `fired()` and
 * fails instead of hanging for ever. The limit is a last resort, not a measure of speed: code that never
 * waits on a FIFO finishes without it whatever the machine's load.
 */
class FifoWatchdog
{
public:
    explicit FifoWatchdog(QStringList fifos, std::chrono::milliseconds limit = std::chrono::seconds(30),
                          FifoEnd opened = FifoEnd::Reading);
    ~FifoWatchdog();

    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    /** Whether the limit passed and the FIFOs had to be released. */
    bool fired() const { return m_fired; }

private:
    void watch(std::chrono::milliseconds limit);

    void release();

    QStringList m_fifos;
    FifoEnd m_opened;
    /** The reading ends held open for code that writes, once fired. */
    std::vector<int> m_readers;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace velmora::test

#include "support/FifoWatchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

bool makeFifo(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

FifoWatchdog::FifoWatchdog(QStringList fifos, std::chrono::milliseconds limit, FifoEnd opened)
    : m_fifos(std::move(fifos))
    , m_opened(opened)
    , m_thread([this, limit] { watch(limit); })
{
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_thread.join();
    for (const int fd : m_readers) {
        ::close(fd);
    }
}

void FifoWatchdog::watch(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (m_stop.wait_for(lock, limit, [this] { return m_stopping; })) {
        return;
    }
    m_fired = true;
    // The code under test may open the FIFOs again after each release, so keep releasing until the end.
    while (!m_stop.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; })) {
        release();
    }
}

void FifoWatchdog::release()
{
    if (m_opened == FifoEnd::Writing) {
        if (m_readers.empty()) {
            for (const QString& fifo : m_fifos) {
                // Non-blocking: opening the reading end never waits for a writer.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_readers.push_back(fd);
                }
            }
        }
        char buffer[4096];
        for (const int fd : m_readers) {
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        }
        return;
    }
    for (const QString& fifo : m_fifos) {
        // Non-blocking: with no reader waiting this fails at once with ENXIO.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

} // namespace velmora::test

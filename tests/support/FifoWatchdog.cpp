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

FifoWatchdog::FifoWatchdog(QStringList fifos, std::chrono::milliseconds limit)
    : m_fifos(std::move(fifos))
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
        for (const QString& fifo : m_fifos) {
            // Non-blocking: with no reader waiting this fails at once with ENXIO.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
}

} // namespace velmora::test

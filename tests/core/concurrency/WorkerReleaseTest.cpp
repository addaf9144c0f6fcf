/*
 * Checks that an object given to WorkerRelease::drop is destroyed on another thread, by letting
 * its destructor record the thread it runs on.
 */
#include "core/concurrency/WorkerRelease.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace velmora;

TEST(WorkerRelease, TheLastReferenceIsLetGoOnAWorker)
{
    struct Tracked
    {
        explicit Tracked(std::shared_ptr<std::atomic<Qt::HANDLE>> where)
            : freedOn(std::move(where))
        {
        }
        Tracked(Tracked&&) = default;
        ~Tracked()
        {
            // Moving empties the shared_ptr, so moved-from instances record nothing and only the
            // final holder does.
            if (freedOn) {
                freedOn->store(QThread::currentThreadId());
            }
        }
        std::shared_ptr<std::atomic<Qt::HANDLE>> freedOn;
    };
    auto freedOn = std::make_shared<std::atomic<Qt::HANDLE>>(nullptr);
    WorkerRelease::drop(Tracked(freedOn));
    // Without this wait the load below could run before the worker has destroyed the object.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_NE(freedOn->load(), nullptr);
    EXPECT_NE(freedOn->load(), QThread::currentThreadId());
}

/*
 * Runs work on a thread pool and checks how its result or error comes back as an Outcome on the
 * receiver's thread. Semaphores hold work back at chosen moments, so the order in which requests
 * end is fixed by the test and not by timing. settle() then waits for the work and runs the queued
 * hand-overs, after which a missing delivery can be asserted. Requests that share a NewestWins are
 * answered only if no later one has been made.
 */
#include "services/shell/BackgroundTask.h"

#include "support/SignalWait.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora {
namespace {

/** Runs the hand-overs already queued once the work behind `future` has ended. */
void settle(QFuture<void> future)
{
    // The wait comes first: the hand-over is queued by the time the work has ended, so the two
    // calls after it find it there.
    future.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(BackgroundTaskTest, ValueComesBackOnTheReceiversThreadAndWorkRunsElsewhere)
{
    QObject receiver;
    QThread* worker = nullptr;
    std::optional<Outcome<int>> got;
    QThread* deliveredOn = nullptr;
    BackgroundTask::run(
        &receiver,
        [&worker] {
            worker = QThread::currentThread();
            return 42;
        },
        [&](Outcome<int> outcome) {
            got = std::move(outcome);
            deliveredOn = QThread::currentThread();
        });
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->ok());
    EXPECT_EQ(*got->value, 42);
    EXPECT_TRUE(got->error.isNull());
    EXPECT_EQ(deliveredOn, receiver.thread());
    EXPECT_NE(worker, receiver.thread());
}

TEST(BackgroundTaskTest, WhatTheWorkThrowsArrivesAsTheError)
{
    struct Case
    {
        const char* name;
        std::function<int()> work;
        QString error;
    };
    // Text from a standard exception is read as UTF-8. An int carries no text, so it gets a fixed
    // message.
    const Case cases[] = {
        {"standard exception", []() -> int { throw std::runtime_error("database is locked"); },
         QStringLiteral("database is locked")},
        {"UTF-8 text", []() -> int { throw std::runtime_error("ディスクがいっぱい"); },
         QStringLiteral("ディスクがいっぱい")},
        {"anything else", []() -> int { throw 7; }, QStringLiteral("Unknown error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        std::optional<Outcome<int>> got;
        BackgroundTask::run(&receiver, c.work, [&](Outcome<int> outcome) { got = std::move(outcome); });
        ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(got->ok());
        EXPECT_EQ(got->error, c.error);
    }
}

TEST(BackgroundTaskTest, ReceiverDestroyedFirst_NothingIsHandedOver)
{
    QThreadPool pool;
    QSemaphore gate;
    bool delivered = false;
    auto receiver = std::make_unique<QObject>();
    const QFuture<void> future = BackgroundTask::run(
        receiver.get(),
        [&gate] {
            gate.acquire();
            return 1;
        },
        [&delivered](const Outcome<int>&) { delivered = true; }, &pool);
    // The work is still blocked on the gate, so the receiver is certainly gone before there is a
    // result to hand over.
    receiver.reset();
    gate.release();
    settle(future);
    EXPECT_FALSE(delivered);
}

TEST(BackgroundTaskTest, Newest_OnlyTheLatestRequestIsAnsweredWhicheverEndsFirst)
{
    QThreadPool pool;
    // One thread would not do: the older request blocks on its gate while the newer one has to run
    // and finish.
    pool.setMaxThreadCount(4);
    QObject receiver;
    NewestWins newest;
    QList<int> delivered;
    // Starts a request that answers with `value`, at once if `gate` is null and otherwise after
    // the gate is released.
    const auto request = [&](int value, QSemaphore* gate) {
        return BackgroundTask::runNewest(
            &receiver, newest,
            [value, gate] {
                if (gate != nullptr) {
                    gate->acquire();
                }
                return value;
            },
            [&delivered](const Outcome<int>& outcome) { delivered.append(*outcome.value); }, &pool);
    };

    // The older request ends last.
    QSemaphore first;
    const QFuture<void> older = request(1, &first);
    const QFuture<void> newer = request(2, nullptr);
    settle(newer);
    first.release();
    settle(older);
    EXPECT_EQ(delivered, QList<int>{2});

    // The older request ends first, before the newer one has any answer: it is still superseded.
    delivered.clear();
    QSemaphore second;
    const QFuture<void> early = request(3, nullptr);
    const QFuture<void> late = request(4, &second);
    settle(early);
    // Request 3 lost its turn when request 4 was made, not when 4 was answered, so its finished
    // answer is dropped.
    EXPECT_TRUE(delivered.isEmpty());
    second.release();
    settle(late);
    EXPECT_EQ(delivered, QList<int>{4});
}

TEST(BackgroundTaskTest, Newest_ASupersededAnswerIsFreedOffTheReceiversThread)
{
    // Stands for a large answer: where it is destroyed is where its memory is freed.
    struct Probe
    {
        explicit Probe(std::atomic<QThread*>* where) : freedOn(where) {}
        Probe(const Probe&) = delete;
        Probe& operator=(const Probe&) = delete;
        // Runs once per probe, when the last shared pointer to it goes; copying is deleted, so no
        // second object can overwrite the recorded thread.
        ~Probe() { freedOn->store(QThread::currentThread()); }
        std::atomic<QThread*>* freedOn;
    };
    // Declared before the pool, so it outlives the worker threads that may still write to it.
    std::atomic<QThread*> freedOn{nullptr};
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QObject receiver;
    NewestWins newest;
    QSemaphore gate;
    int delivered = 0;
    const QFuture<void> older = BackgroundTask::runNewest(
        &receiver, newest,
        [&] {
            gate.acquire();
            return std::make_shared<Probe>(&freedOn);
        },
        [&](const Outcome<std::shared_ptr<Probe>>&) { ++delivered; }, &pool);
    const QFuture<void> newer = BackgroundTask::runNewest(
        &receiver, newest, [] { return std::shared_ptr<Probe>(); },
        [&](const Outcome<std::shared_ptr<Probe>>&) { ++delivered; }, &pool);
    settle(newer);
    gate.release();
    settle(older);
    EXPECT_EQ(delivered, 1);
    ASSERT_TRUE(test::waitUntil([&] {
        // Objects waiting on deleteLater() may still hold the answer, and a plain processEvents()
        // here would not delete them, so their deletion is forced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return freedOn.load() != nullptr;
    }));
    EXPECT_NE(freedOn.load(), receiver.thread());
}

} // namespace
} // namespace velmora

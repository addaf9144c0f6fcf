/*
 * Exercises a worker that runs posted callables one after another on a thread of its own and hands
 * each result, wrapped in an Outcome, to a callback on the receiver's thread. Callbacks arrive
 * through the event loop, so the tests spin it with waitUntil or flush it by hand. The tests rely
 * on scope: destroying the worker finishes its work, and a receiver that is gone by then gets no
 * callback.
 */
#include "services/shell/SerialWorker.h"

#include "support/SignalWait.h"

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

TEST(SerialWorkerTest, RunsInPostedOrderOnOneOtherThreadAndAnswersOnTheReceiversThread)
{
    QObject receiver;
    std::vector<int> ran;
    std::vector<int> answered;
    std::vector<Qt::HANDLE> workThreads;
    bool answeredOnMain = true;
    {
        SerialWorker worker;
        for (int i = 0; i < 20; ++i) {
            worker.post(
                &receiver,
                [i, &ran, &workThreads] {
                    ran.push_back(i); // unguarded on purpose: a serial worker never runs two at once
                    workThreads.push_back(QThread::currentThreadId());
                    return i;
                },
                [&](const Outcome<int>& outcome) {
                    answeredOnMain = answeredOnMain && QThread::currentThread() == receiver.thread();
                    answered.push_back(*outcome.value);
                });
        }
        // Waits on answered alone, because the callbacks fill it on this thread, while ran and
        // workThreads belong to the work thread until the worker is gone.
        ASSERT_TRUE(test::waitUntil([&] { return answered.size() == 20; }));
    }
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[std::size_t(i)] = i;
    }
    // The worker's destructor has joined its thread by here, so reading ran no longer overlaps
    // with a write.
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(answered, expected);
    EXPECT_TRUE(answeredOnMain);
    for (const Qt::HANDLE thread : workThreads) {
        EXPECT_EQ(thread, workThreads.front());
        EXPECT_NE(thread, QThread::currentThreadId());
    }
}

TEST(SerialWorkerTest, WhatTheWorkThrowsArrivesAsTheErrorAndLaterWorkStillRuns)
{
    QObject receiver;
    SerialWorker worker;
    std::vector<Outcome<int>> outcomes;
    // The explicit int return type is needed: a lambda that only throws would otherwise deduce
    // void and not match Outcome<int>.
    worker.post(
        &receiver, []() -> int { throw std::runtime_error("disk on fire"); },
        [&](const Outcome<int>& outcome) { outcomes.push_back(outcome); });
    worker.post(
        &receiver, [] { return 2; }, [&](const Outcome<int>& outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(test::waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_FALSE(outcomes[0].ok());
    EXPECT_EQ(outcomes[0].error, QStringLiteral("disk on fire"));
    EXPECT_EQ(outcomes[1].value, 2);
}

TEST(SerialWorkerTest, DestructionRunsWhatWasPostedButAGoneReceiverGetsNothing)
{
    bool answered = false;
    bool ran = false;
    QSemaphore release;
    {
        // Declared before the worker and so destroyed after it, since locals go in reverse order.
        auto receiver = std::make_unique<QObject>();
        SerialWorker worker;
        worker.post(
            receiver.get(),
            [&] {
                // Holds the work back until the test thread releases the semaphore, so no answer
                // can exist before post has returned.
                release.acquire();
                ran = true;
                return 1;
            },
            [&](const Outcome<int>&) { answered = true; });
        release.release();
        // The worker goes first (joining its work), then the receiver with the answer still queued to it.
    }
    // Flushes whatever is still queued while answered is in scope, so a callback wrongly kept
    // alive would show up here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace velmora

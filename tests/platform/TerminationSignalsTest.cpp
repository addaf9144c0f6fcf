#include "platform/linux/TerminationSignals.h"

#include "support/SignalWait.h"

#include <QList>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <signal.h>

namespace velmora {
namespace {

bool caughtByTheApplication(int signalNumber)
{
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

// A signal asks for a quit; a second one ends the process at once only once that quit has started, never
// while the first still waits in line.
TEST(TerminationSignalsTest, SignalsAreCaughtUntilTheQuitTheyAskForStarts)
{
    std::unique_ptr<TerminationSignals> termination(TerminationSignals::install());
    ASSERT_NE(termination, nullptr);
    QList<int> received;
    QObject::connect(termination.get(), &TerminationSignals::received, termination.get(),
                     [&](int signalNumber) { received.append(signalNumber); });

    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(caughtByTheApplication(SIGTERM)) << "a second SIGTERM would kill a quit not yet started";
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGTERM, SIGHUP}));
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_FALSE(caughtByTheApplication(signalNumber)) << "signal " << signalNumber << " while quitting";
    }

    // Routed again, as by a new start of the application.
    termination.reset();
    termination.reset(TerminationSignals::install());
    ASSERT_NE(termination, nullptr);
    EXPECT_TRUE(caughtByTheApplication(SIGINT));
}

} // namespace
} // namespace velmora

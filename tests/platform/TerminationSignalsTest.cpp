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

// A signal asks for a quit. Before the quit starts every signal only waits in line; once it has started,
// the same signal again ends the process at once, while a different one that comes during the quit does not
// cut it short: only its second coming does.
TEST(TerminationSignalsTest, OnlyASignalComingAgainEndsAQuitUnderWay)
{
    std::unique_ptr<TerminationSignals> termination(TerminationSignals::install());
    ASSERT_NE(termination, nullptr);
    QList<int> received;
    QObject::connect(termination.get(), &TerminationSignals::received, termination.get(),
                     [&](int signalNumber) { received.append(signalNumber); });

    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(caughtByTheApplication(SIGTERM)) << "a second SIGTERM would kill a quit not yet started";
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGTERM}));
    EXPECT_FALSE(caughtByTheApplication(SIGTERM)) << "SIGTERM again while quitting";
    for (const int other : {SIGINT, SIGHUP}) {
        EXPECT_TRUE(caughtByTheApplication(other)) << "signal " << other << " would cut the quit short";
    }

    // The first SIGHUP during the quit is caught (a default action here would end the test); a second
    // would end the process.
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_FALSE(caughtByTheApplication(SIGHUP)) << "SIGHUP a second time while quitting";
    EXPECT_TRUE(caughtByTheApplication(SIGINT));
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received.last(), SIGHUP);

    // The quit destroys the application object, and this with it; the rest of the quit keeps the rules.
    termination.reset();
    EXPECT_TRUE(caughtByTheApplication(SIGINT)) << "SIGINT would cut the application's teardown short";
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_FALSE(caughtByTheApplication(SIGINT)) << "SIGINT a second time";

    // Routed again, as by a new start of the application.
    termination.reset(TerminationSignals::install());
    ASSERT_NE(termination, nullptr);
    EXPECT_TRUE(caughtByTheApplication(SIGINT));
}

} // namespace
} // namespace velmora

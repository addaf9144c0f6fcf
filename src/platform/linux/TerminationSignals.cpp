#include "platform/linux/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(terminationSignalsLog, "com.velmora.TerminationSignals")

constexpr std::array<int, 3> terminationSignalNumbers{SIGTERM, SIGINT, SIGHUP};

// Written only before the handlers are installed and after they are removed.
int terminationSignalWriteFd = -1;
// Set once the event loop has read the first signal, that is once the quit has started.
volatile sig_atomic_t terminationQuitStarted = 0;

void setDefaultAction(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

void writeTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(terminationSignalWriteFd, &byte, 1);
    // During the quit only the same signal again means its sender will not wait: a session's end that
    // follows SIGTERM with SIGHUP, or a terminal closed after Ctrl+C, lets the quit finish.
    if (terminationQuitStarted) {
        setDefaultAction(signalNumber);
    }
    errno = savedErrno;
}

void setTerminationDisposition(void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int number : terminationSignalNumbers) {
        if (::sigaction(number, &action, nullptr) != 0) {
            qCWarning(terminationSignalsLog, "Cannot set the action of signal %d: %s", number, std::strerror(errno));
        }
    }
}

} // namespace

TerminationSignals* TerminationSignals::install(QObject* parent)
{
    if (terminationSignalWriteFd != -1) {
        qCWarning(terminationSignalsLog, "Termination signals are already routed");
        return nullptr;
    }
    std::array<int, 2> fds{-1, -1};
    // Close-on-exec: job processes must not inherit either end.
    if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(terminationSignalsLog, "Cannot make the signal pipe: %s; SIGTERM ends the process at once",
                  std::strerror(errno));
        return nullptr;
    }
    terminationSignalWriteFd = fds[1];
    terminationQuitStarted = 0;
    auto* routed = new TerminationSignals(fds[0], parent);
    // SA_RESTART: no other thread sees EINTR because of this handler. Signals that come before the event
    // loop reads the first one only add to the pipe.
    setTerminationDisposition(&writeTerminationSignal, SA_RESTART);
    return routed;
}

TerminationSignals::TerminationSignals(int readFd, QObject* parent)
    : QObject(parent)
    , m_readFd(readFd)
    , m_notifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    if (terminationQuitStarted) {
        // Destroyed by the quit itself (with the application object): the rest of the quit keeps the same
        // rules, so the handlers stay. Their end of the pipe becomes /dev/null and is never closed, so a
        // handler running now cannot write into a file that takes over its number.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || ::dup3(null, terminationSignalWriteFd, O_CLOEXEC) < 0) {
            setTerminationDisposition(SIG_DFL, 0);
            ::close(terminationSignalWriteFd);
        }
        if (null >= 0) {
            ::close(null);
        }
    } else {
        setTerminationDisposition(SIG_DFL, 0);
        ::close(terminationSignalWriteFd);
    }
    terminationSignalWriteFd = -1;
    ::close(m_readFd);
}

void TerminationSignals::readPending()
{
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const ssize_t count = ::read(m_readFd, bytes.data(), bytes.size());
        if (count <= 0) {
            return;
        }
        // The quit starts here. Each signal that asked for it ends the process if it comes again; another
        // one coming later does that only from its second time on (see writeTerminationSignal).
        terminationQuitStarted = 1;
        for (ssize_t i = 0; i < count; ++i) {
            setDefaultAction(bytes[static_cast<size_t>(i)]);
        }
        for (ssize_t i = 0; i < count; ++i) {
            emit received(bytes[static_cast<size_t>(i)]);
        }
    }
}

} // namespace velmora

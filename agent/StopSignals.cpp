#include "agent/StopSignals.h"

#include "foundation/LxDebugUtils.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace agent {

namespace {

constexpr int stopSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The pipe's two ends while a StopSignals lives; -1 otherwise.
int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a byte that reports the stop.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(std::function<void()> onStop)
    : m_onStop(std::move(onStop))
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Then the signals keep ending the process at once, as they did before.
        DebugTrace(QStringLiteral("OrvanBackupAgent: cannot set up the stop signals; they end the agent at once"));
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readPipe(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes the signal interrupts (the archive, the log) resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t index = 0; index < std::size(stopSignals); ++index)
        ::sigaction(stopSignals[index], &action, &m_former[index]);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    for (size_t index = 0; index < std::size(stopSignals); ++index)
        ::sigaction(stopSignals[index], &m_former[index], nullptr);
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool StopSignals::received()
{
    if (m_notifier)
        readPipe();
    return m_received;
}

void StopSignals::readPipe()
{
    char bytes[16];
    bool arrived = false;
    while (::read(signalPipe[0], bytes, sizeof(bytes)) > 0)
        arrived = true;
    if (!arrived || m_received)
        return;
    m_received = true;
    DebugTrace(QStringLiteral("OrvanBackupAgent: asked to stop"));
    m_onStop();
}

} // namespace agent

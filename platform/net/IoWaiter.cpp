/*
 * Waits with poll() on the caller's sockets plus an eventfd that wake() writes to, so another
 * thread can end the wait. On the main thread the sleep is cut short whenever Qt events are due,
 * and the loop goes on until something is ready, wake() was called or the deadline passes. Sockets
 * are polled at least once even when the deadline is already over.
 */
#include "platform/net/IoWaiter.h"

#include "platform/net/EventPump.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::net {

namespace {

// Rounds up: 0.4 ms left gives 1, since 0 would make poll() return at once and the loop spin until
// the deadline. The cap of one day keeps the value within an int; wait() simply goes round again
// after it.
int millisecondsUntil(IoWaiter::Clock::time_point when, IoWaiter::Clock::time_point now)
{
    if (when == IoWaiter::Clock::time_point::max())
        return -1;
    if (when <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(left, 24LL * 3600 * 1000));
}

} // namespace

IoWaiter::IoWaiter()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_wakeFd < 0)
        qFatal("IoWaiter: eventfd failed (errno %d)", errno);
}

IoWaiter::~IoWaiter()
{
    ::close(m_wakeFd);
}

bool IoWaiter::onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void IoWaiter::wake()
{
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void IoWaiter::clearWake()
{
    std::uint64_t count = 0;
    // One read sets the counter back to 0, so several wake() calls count as one. With nothing to
    // read the non-blocking descriptor fails with EAGAIN, which ends the loop.
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}

IoWaiter::Result IoWaiter::wait(pollfd* fds, int count, Clock::time_point deadline)
{
    Q_ASSERT(count <= kMaxDescriptors);
    const bool pump = onMainThread();
    pollfd all[kMaxDescriptors + 1];
    std::copy(fds, fds + count, all);
    all[count] = pollfd { m_wakeFd, POLLIN, 0 };

    for (;;) {
        Clock::time_point now = Clock::now();
        if (pump && now - m_lastPump >= kPumpInterval) {
            processQueuedEvents();
            // Takes the time again, because the handlers may have run for long and the timeout
            // below must not include that.
            m_lastPump = now = Clock::now();
        }
        int timeout = millisecondsUntil(deadline, now);
        if (pump) {
            const int toPump = millisecondsUntil(m_lastPump + kPumpInterval, now);
            timeout = timeout < 0 ? toPump : std::min(timeout, toPump);
        }
        const int ready = ::poll(all, static_cast<nfds_t>(count + 1), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Let the caller's next read or write report what is wrong with its socket.
            for (int i = 0; i < count; ++i)
                fds[i].revents = fds[i].fd >= 0 ? POLLERR : 0;
            return Result::Ready;
        }
        // A wake comes before ready sockets: the caller's revents are then left unwritten and must
        // not be read.
        if (all[count].revents != 0) {
            clearWake();
            return Result::Woken;
        }
        if (ready > 0) {
            for (int i = 0; i < count; ++i)
                fds[i].revents = all[i].revents;
            return Result::Ready;
        }
        if (Clock::now() >= deadline)
            return Result::TimedOut;
    }
}

} // namespace platform::net

/*
 * Runs one thread that sleeps in poll on a wake eventfd and, when one is set, a connection
 * descriptor. watch() and stop() change the shared state under the mutex and then write to the
 * eventfd, so the sleeping poll returns and run() reads that state afresh. The activity is called
 * without the mutex held.
 */
#include "platform/ftp/IdleWatcher.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::ftp {

IdleWatcher::IdleWatcher(std::function<void(int fd)> activity)
    : m_activity(std::move(activity))
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_wakeFd < 0)
        qFatal("IdleWatcher: eventfd failed (errno %d)", errno);
    m_thread = std::thread([this] { run(); });
}

IdleWatcher::~IdleWatcher()
{
    stop();
    ::close(m_wakeFd);
}

void IdleWatcher::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    wakeThread();
    if (m_thread.joinable())
        m_thread.join();
}

void IdleWatcher::watch(int fd)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_fd == fd)
            return;
        m_fd = fd;
    }
    wakeThread();
}

bool IdleWatcher::watching(int fd)
{
    const std::lock_guard lock(m_mutex);
    return fd >= 0 && m_fd == fd;
}

void IdleWatcher::wakeThread()
{
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

void IdleWatcher::run()
{
    for (;;) {
        int fd = -1;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            fd = m_fd;
        }
        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { fd, POLLIN, 0 } };
        if (::poll(fds, fd >= 0 ? 2 : 1, -1) < 0)
            continue;
        // A wake-up goes first: the descriptor just polled may have been replaced or withdrawn, so
        // its events are ignored until m_fd is read again.
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
            continue;
        }
        if (fd >= 0 && fds[1].revents != 0)
            m_activity(fd);
    }
}

} // namespace platform::ftp

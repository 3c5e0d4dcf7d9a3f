/*
 * Waits for the end of a process that need not be our child. The constructor tries to open a
 * pidfd; wait then calls poll, which sleeps on that descriptor or, without one, checks the id
 * repeatedly. An end once seen is kept in m_gone, so later waits answer at once.
 */
#include "platform/shell/ProcessWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::shell {

namespace {

#ifdef SYS_pidfd_open
int openPidFd(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}
#else
int openPidFd(qint64)
{
    errno = ENOSYS;
    return -1;
}
#endif

// A zombie has ended though its id still answers; it stays until its parent reaps it.
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may hold ")" itself, so the last one counts: in
    // "7 (a) b) Z" it is at index 7 and the state at 9.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

bool processExists(qint64 pid)
{
    // Signal 0 only checks the id; a refusal such as EPERM still means that the process exists.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    return !isZombie(pid);
}

} // namespace

ProcessWatch::ProcessWatch(qint64 pid)
    : m_pid(pid)
{
    if (pid <= 0) {
        m_gone = true;
        return;
    }
    m_fd = openPidFd(pid);
    // Other errors, such as ENOSYS, leave m_fd negative, and poll then goes by the id.
    if (m_fd < 0 && errno == ESRCH)
        m_gone = true;
}

ProcessWatch::~ProcessWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ProcessWatch::Result ProcessWatch::wait(int timeoutMs)
{
    if (m_gone)
        return Result::Ended;
    const Result result = poll(timeoutMs);
    if (result == Result::Ended)
        m_gone = true;
    return result;
}

ProcessWatch::Result ProcessWatch::poll(int timeoutMs)
{
    QDeadlineTimer deadline(qMax(timeoutMs, 0));
    if (m_fd >= 0) {
        for (;;) {
            pollfd fd { m_fd, POLLIN, 0 };
            // The time left is taken anew after EINTR, so signals do not lengthen the wait.
            const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
            if (ready > 0)
                return Result::Ended;
            if (ready == 0)
                return Result::TimedOut;
            if (errno != EINTR)
                return Result::Failed;
        }
    }
    for (;;) {
        if (!processExists(m_pid))
            return Result::Ended;
        if (deadline.hasExpired())
            return Result::TimedOut;
        QThread::msleep(quint64(qMin<qint64>(50, deadline.remainingTime())));
    }
}

} // namespace platform::shell

#pragma once

#include <QtGlobal>

namespace platform::shell {

// Watches a process that we did not start as a child (a program the desktop started for a file) for its end.
// The process is pinned when the watch is made (a pidfd), so that its id being reused by a new process later is
// never mistaken for it; where the kernel has no pidfd, the id is polled instead. A process that is gone when
// the watch is made, or an id of 0 or below, counts as ended. Any thread; one thread per watch.
class ProcessWatch
{
public:
    enum class Result {
        Ended,
        TimedOut,
        // The wait itself failed; the process's state is unknown.
        Failed,
    };

    explicit ProcessWatch(qint64 pid);
    ~ProcessWatch();

    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Waits up to timeoutMs (0: a look without waiting) for the process to end.
    Result wait(int timeoutMs);

    qint64 pid() const { return m_pid; }

private:
    Result poll(int timeoutMs);

    qint64 m_pid;
    // The pidfd; -1 when polling the id (or when the process was gone from the start).
    int m_fd = -1;
    bool m_gone = false;
};

} // namespace platform::shell

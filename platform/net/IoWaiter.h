#pragma once

#include <chrono>

#include <poll.h>

namespace platform::net {

// Blocks the calling thread until a socket is ready, a deadline passes, or another thread (or an
// event handler) calls wake(). On the main thread it waits in slices of at most 20 ms and processes
// Qt events between them (also those queued before the handler that the call may run in), so windows
// stay alive during a blocking call; on other threads it just waits. One waiter serves one client; wake() may be called
// from any thread.
class IoWaiter
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPumpInterval { 20 };
    static constexpr int kMaxDescriptors = 3;

    enum class Result {
        Ready, // at least one descriptor has revents set
        Woken, // wake() was called
        TimedOut, // the deadline passed with nothing ready
    };

    IoWaiter();
    ~IoWaiter();
    IoWaiter(const IoWaiter&) = delete;
    IoWaiter& operator=(const IoWaiter&) = delete;

    // count <= kMaxDescriptors; a descriptor of -1 is ignored. Clock::time_point::max() waits forever.
    Result wait(pollfd* fds, int count, Clock::time_point deadline);

    void wake();
    // Forgets wake() calls made before a new call starts.
    void clearWake();

    static bool onMainThread();

private:
    int m_wakeFd = -1;
    Clock::time_point m_lastPump {};
};

} // namespace platform::net

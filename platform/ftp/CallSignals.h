#pragma once

#include <atomic>

namespace platform::ftp {

// Requests that reach a running call from outside it: from another thread, or from an event
// handler that runs inside the call's wait. Whoever sets one also wakes the call's IoWaiter.
struct CallSignals
{
    // End the call and close the connection (Abort, or an event handler that failed).
    std::atomic<bool> stop { false };
    // End the running data transfer; the control connection stays.
    std::atomic<bool> abortTransfer { false };

    void reset()
    {
        stop = false;
        abortTransfer = false;
    }
};

} // namespace platform::ftp

#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

#include <csignal>

namespace agent {

// While it lives, SIGTERM, SIGINT and SIGHUP no longer end the process: the first of them becomes one call of onStop
// on the main thread, the next time events are processed there (a backup run processes them while it zips and
// waits on the server); later ones change nothing. The signal handler itself only writes a byte to a pipe that a socket
// notifier reads. The signals' former handling is back once it is destroyed. Main thread; one at a time.
class StopSignals
{
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether one of the signals came, also one that came since events were last processed (whose handler call
    // then happens now).
    bool received();

private:
    void readPipe();

    std::function<void()> m_onStop;
    bool m_received = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_former[3] = {};
};

} // namespace agent

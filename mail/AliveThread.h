#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

class TLxIMAPIdentity;

namespace platform {
class Clock;
}

// The IMAP session's keep-alive. Every 2000 ms (of the identity's monotonic clock) it looks at the identity: while it
// is logged in, the keep-alive is not disabled and more than 10 s have passed since the last successful command, it
// runs the identity's AliveReconnect on the main thread and waits for it. It never touches the IMAP client itself.
//
// Pausing is counted: a thread paused n times runs again after n resumes. It is made paused. Suspend, Resume and the
// destructor are called on the main thread; the destructor stops the thread and waits for it, and a probe asked of
// the main thread but not yet run is dropped then (the main thread never waits for a thread that waits for it).
class TAliveThread
{
public:
    static constexpr qint64 kTickMSecs = 2000;
    static constexpr qint64 kIdleMSecs = 10000;

    TAliveThread(TLxIMAPIdentity& Identity, std::shared_ptr<platform::Clock> Clock);
    ~TAliveThread();
    TAliveThread(const TAliveThread&) = delete;
    TAliveThread& operator=(const TAliveThread&) = delete;

    void Suspend();
    // Undoes one Suspend; nothing when not paused.
    void Resume();
    bool Suspended() const { return m_pauses.load() > 0; }

    // Ticks completed since the thread started (a tick that probed counts once the probe has run).
    int Ticks() const { return m_ticks.load(); }

private:
    struct Shared;

    void Execute();
    bool due() const;
    void probeOnMainThread();

    TLxIMAPIdentity& m_identity;
    std::shared_ptr<platform::Clock> m_clock;
    std::atomic<int> m_pauses { 1 };
    std::atomic<bool> m_terminated { false };
    std::atomic<int> m_ticks { 0 };
    // When the next tick is due, on the clock's monotonic time.
    std::atomic<qint64> m_nextTick { 0 };
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

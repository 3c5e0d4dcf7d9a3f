#include "mail/AliveThread.h"

#include "mail/LxIMAPIdentity.h"
#include "platform/clock/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <limits>

// What the thread and the main thread share about the probes asked of the main thread. `cancelled` is set by the
// destructor on the main thread before the thread object goes, so a probe that runs later sees it and leaves the
// identity alone.
struct TAliveThread::Shared
{
    std::atomic<bool> cancelled { false };
    std::atomic<quint64> asked { 0 };
    std::atomic<quint64> answered { 0 };
};

TAliveThread::TAliveThread(TLxIMAPIdentity& Identity, std::shared_ptr<platform::Clock> Clock)
    : m_identity(Identity)
    , m_clock(std::move(Clock))
    , m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([this] { Execute(); });
}

TAliveThread::~TAliveThread()
{
    m_shared->cancelled = true;
    m_terminated = true;
    m_clock->wake();
    m_thread.join();
}

void TAliveThread::Suspend()
{
    ++m_pauses;
}

void TAliveThread::Resume()
{
    int pauses = m_pauses.load();
    while (pauses > 0 && !m_pauses.compare_exchange_weak(pauses, pauses - 1)) { }
    // The first tick comes a whole tick after the resume that lets the thread run, never at once.
    if (pauses == 1)
        m_nextTick = m_clock->monotonicMs() + kTickMSecs;
    m_clock->wake();
}

bool TAliveThread::due() const
{
    return m_identity.IsLoggedIn() && !m_identity.AliveDisabled()
        && m_clock->monotonicMs() - m_identity.LastSuccessMonotonicMs() > kIdleMSecs;
}

void TAliveThread::Execute()
{
    const auto stopped = [this] { return m_terminated.load(); };
    while (!stopped()) {
        if (Suspended()) {
            m_clock->waitUntil(std::numeric_limits<qint64>::max(), [&] { return stopped() || !Suspended(); });
            continue;
        }
        if (m_clock->waitUntil(m_nextTick.load(), [&] { return stopped() || Suspended(); }))
            continue;
        if (due())
            probeOnMainThread();
        // Ticks missed while the probe ran, or passed over by a long step of the clock, are dropped, not made up in a
        // burst.
        const qint64 now = m_clock->monotonicMs();
        qint64 next = m_nextTick.load();
        do
            next += kTickMSecs;
        while (next <= now);
        m_nextTick = next;
        ++m_ticks;
    }
}

void TAliveThread::probeOnMainThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const quint64 ask = ++m_shared->asked;
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<platform::Clock> clock = m_clock;
    // Queued, not blocking: the main thread may be the one waiting for this thread to end.
    QMetaObject::invokeMethod(
        application,
        [this, shared, clock, ask] {
            // Things may have changed while the call waited in the queue: a logout, a pause, a success.
            if (!shared->cancelled && !Suspended() && due())
                m_identity.AliveReconnect();
            shared->answered = ask;
            clock->wake();
        },
        Qt::QueuedConnection);
    m_clock->waitUntil(
        std::numeric_limits<qint64>::max(), [&] { return m_terminated.load() || m_shared->answered.load() >= ask; });
}

/*
 * Implements waiting on top of the virtual monotonicMs(), and supplies the real clock that
 * system() shares.
 */
#include "platform/clock/Clock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_started.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

// A waiter reads the time again at least this often, so that a clock moved without wake() is followed within it.
constexpr qint64 kLongestNap = 1000;

} // namespace

Clock::~Clock() = default;

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

// Woken is checked before the time, so it wins when both hold. It runs with m_mutex locked and
// must not call wake(), which would deadlock.
bool Clock::waitUntil(qint64 until, const std::function<bool()>& Woken)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (Woken && Woken())
            return true;
        const qint64 left = until - monotonicMs();
        if (left <= 0)
            return false;
        // With 2500 ms left, the naps are 1000, 1000 and 500 ms unless wake() cuts one short.
        m_changed.wait_for(lock, std::chrono::milliseconds(std::min(left, kLongestNap)));
    }
}

bool Clock::waitFor(qint64 Ms, const std::function<bool()>& Woken)
{
    return waitUntil(monotonicMs() + Ms, Woken);
}

void Clock::wake()
{
    // Taking the lock keeps the notification from falling between a waiter's check and its sleep.
    const std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

} // namespace platform

#include "mail/AliveClock.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace mail {

namespace {

class SystemClock final : public AliveClock
{
public:
    qint64 now() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

// A sleeper wakes at least this often to read the time again: a clock set back or forth is followed within it.
constexpr qint64 kLongestNap = 1000;

} // namespace

AliveClock::~AliveClock() = default;

std::shared_ptr<AliveClock> AliveClock::system()
{
    static const std::shared_ptr<AliveClock> clock = std::make_shared<SystemClock>();
    return clock;
}

bool AliveClock::sleepUntil(qint64 until, const std::function<bool()>& Woken)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (Woken())
            return true;
        const qint64 left = until - now();
        if (left <= 0)
            return false;
        m_changed.wait_for(lock, std::chrono::milliseconds(std::min(left, kLongestNap)));
    }
}

void AliveClock::wake()
{
    const std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

} // namespace mail

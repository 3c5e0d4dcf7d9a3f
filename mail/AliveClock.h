#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace mail {

// The mail session's sense of time: what "now" is, and sleeping until a time of its own or until woken. The
// system clock is real time; a test's clock moves only when the test moves it (advance), which wakes its sleepers,
// so that the keep-alive's ticks follow the test and never real seconds.
//
// Any thread. Waking is never lost: a waker sets its condition first and calls wake() after it.
class AliveClock
{
public:
    virtual ~AliveClock();

    // The process-wide real-time clock.
    static std::shared_ptr<AliveClock> system();

    // Milliseconds since the epoch.
    virtual qint64 now() const = 0;

    // Blocks until now() >= until or woken finds Woken true; Woken is checked under the clock's lock. Returns
    // Woken's last value.
    bool sleepUntil(qint64 until, const std::function<bool()>& Woken);
    // Every sleeper checks its condition and the time again.
    void wake();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace mail

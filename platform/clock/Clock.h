#pragma once

#include <QDateTime>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The programs' one sense of time: the wall clock (dates, schedules, time stamps the user sees), a monotonic clock
// (intervals, time-outs, hand-overs) and waiting on the monotonic clock until a time or until woken.
//
// A program makes the system clock once, with its program objects, and hands it to every object that reads the time.
// A test hands them a clock that moves only when the test moves it (tests/support/TestClock.h), which wakes every
// waiter, so that nothing in a test waits out real seconds.
//
// Any thread. Waking is never lost: a waker sets its condition first and calls wake() after it.
class Clock
{
public:
    virtual ~Clock();

    // The process-wide real clock.
    static std::shared_ptr<Clock> system();

    // Local wall time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;

    // Blocks until monotonicMs() >= until or Woken is true; Woken is checked under the clock's lock and may be empty.
    // Returns Woken's last value (false when the time came).
    bool waitUntil(qint64 until, const std::function<bool()>& Woken = {});
    // Blocks for Ms milliseconds on this clock, or until Woken is true; returns Woken's last value.
    bool waitFor(qint64 Ms, const std::function<bool()>& Woken = {});
    // Every waiter checks its condition and the time again.
    void wake();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace platform

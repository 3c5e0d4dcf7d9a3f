/*
 * Checks waiting and time reading on the hand-driven TestClock and on the system clock. A wait
 * returns false when its time runs out and true when its condition ends it.
 */
#include "platform/clock/Clock.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testsupport::TestClock;

TEST(Clock, AWaiterOnATestClockWakesWhenTheTestMovesPastItsTime)
{
    TestClock clock;
    std::atomic<int> outcome { -1 };
    // Taken before the thread starts, so the deadline stays the same even if both advances come
    // before the waiter begins to wait: 59 999 + 1 = 60 000 ms just reaches it.
    const qint64 until = clock.monotonicMs() + 60'000;
    std::thread waiter([&] { outcome = clock.waitUntil(until) ? 1 : 0; });
    clock.advance(59'999);
    clock.advance(1);
    waiter.join(); // hangs (and the test times out) if the last advance does not end the wait
    EXPECT_EQ(outcome.load(), 0);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 12, 15), QTime(10, 21, 30)));
}

TEST(Clock, AWaiterWokenWithItsConditionSetReturnsTrueBeforeItsTime)
{
    TestClock clock;
    std::atomic<bool> stop { false };
    std::atomic<int> outcome { -1 };
    std::thread waiter([&] { outcome = clock.waitFor(60'000, [&] { return stop.load(); }) ? 1 : 0; });
    // Set before wake(), so the woken waiter finds its condition true. Nothing advances this
    // clock, so the 60 000 ms cannot run out instead.
    stop = true;
    clock.wake();
    waiter.join();
    EXPECT_EQ(outcome.load(), 1);
}

TEST(Clock, SettingTheWallClockLeavesTheMonotonicClockAlone)
{
    TestClock clock;
    const qint64 before = clock.monotonicMs();
    clock.setNow(QDateTime(QDate(2027, 3, 28), QTime(2, 30)));
    EXPECT_EQ(clock.monotonicMs(), before);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2027, 3, 28), QTime(2, 30)));
}

TEST(Clock, TheSystemClockWaitsRealTimeAndNeverGoesBack)
{
    const auto clock = platform::Clock::system();
    const qint64 start = clock->monotonicMs();
    EXPECT_FALSE(clock->waitFor(30));
    EXPECT_GE(clock->monotonicMs() - start, 30);
    EXPECT_LE(qAbs(clock->now().secsTo(QDateTime::currentDateTime())), 1);
}

} // namespace

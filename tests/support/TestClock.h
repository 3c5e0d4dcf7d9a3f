#pragma once

#include "platform/clock/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <atomic>
#include <mutex>

namespace testsupport {

// Time that moves only when the test moves it. advance() moves the wall and the monotonic clock together and wakes
// every waiter; setNow() sets the wall clock alone, the way a user or the system sets the clock. Any thread.
class TestClock final : public platform::Clock
{
public:
    explicit TestClock(const QDateTime& start = QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)))
        : m_wall(start)
    {
    }

    QDateTime now() const override
    {
        const std::lock_guard lock(m_wallLock);
        return m_wall;
    }
    qint64 monotonicMs() const override { return m_monotonic.load(); }

    void advance(qint64 Ms)
    {
        {
            const std::lock_guard lock(m_wallLock);
            m_wall = m_wall.addMSecs(Ms);
            m_monotonic += Ms;
        }
        wake();
    }
    void setNow(const QDateTime& Wall)
    {
        {
            const std::lock_guard lock(m_wallLock);
            m_wall = Wall;
        }
        wake();
    }

private:
    mutable std::mutex m_wallLock;
    QDateTime m_wall;
    std::atomic<qint64> m_monotonic { 1'000'000 };
};

} // namespace testsupport

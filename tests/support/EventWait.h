#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace testsupport {

// Processes this thread's events until the condition holds; false when it did not hold within the
// deadline. The short timer only makes sure the condition is looked at again when nothing else
// happens.
inline bool processEventsUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    const QDeadlineTimer timer(deadline);
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers every event already posted to this thread, so a test can check that none more arrives.
inline void flushPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace testsupport

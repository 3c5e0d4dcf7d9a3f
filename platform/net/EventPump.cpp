#include "platform/net/EventPump.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace platform::net {

void processQueuedEvents(QEventLoop::ProcessEventsFlags flags)
{
    // A nested sendPostedEvents() goes on from where the outer delivery stands, so it reaches what was queued
    // before the running handler.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(flags & ~QEventLoop::WaitForMoreEvents);
}

bool processEventsUntil(
    const std::function<bool()>& done, QDeadlineTimer deadline, QEventLoop::ProcessEventsFlags flags)
{
    // Only wakes a sleep that would outlast the deadline; started again should it fire a little early.
    QTimer deadlineWake;
    deadlineWake.setSingleShot(true);
    deadlineWake.setTimerType(Qt::PreciseTimer);
    // A wait that is already over delivers nothing, as a plain loop on the condition would.
    while (!(done && done())) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents();
        if (done && done())
            return true;
        if (!deadline.isForever() && !deadlineWake.isActive())
            deadlineWake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX)));
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace platform::net

#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>

#include <functional>

namespace platform::net {

// Event processing for waits that may be nested inside an event handler: the FTP client's blocking calls on
// the main thread, and every other wait of the suite that keeps a thread's events flowing.
//
// Under Qt's glib event dispatcher, a nested QCoreApplication::processEvents() or QEventLoop delivers only the
// events posted after the event being handled began; those queued before it wait until that handler returns.
// A wait inside a handler that needs one of them (an answer a worker queued, a cancel that came just before)
// would never see it, and might never end. Both functions below first deliver what is already queued.
//
// Any thread with a Qt event dispatcher; each works on the calling thread's events.

// Delivers the events queued for this thread, then processes the pending ones as
// QCoreApplication::processEvents(flags) does. Never sleeps: WaitForMoreEvents is ignored.
void processQueuedEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Processes this thread's events, sleeping while none come, until done() holds (looked at first, and after each
// round of events, so a wait that is already over processes none) or the deadline passes; whether done() held. An empty
// done waits for the deadline. Whatever ends the wait from another thread must post an event to this one, or the wait
// only notices at its deadline.
bool processEventsUntil(const std::function<bool()>& done, QDeadlineTimer deadline,
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace platform::net

/*
 * Waits by processing events until a deadline; for zero or less it processes queued events and
 * returns.
 */
#include "session/WaitWithMessages.h"

#include "platform/net/EventPump.h"

namespace session {

void WaitWithMessages(int Milliseconds)
{
    if (Milliseconds <= 0) {
        platform::net::processQueuedEvents();
        return;
    }
    platform::net::processEventsUntil({}, QDeadlineTimer(Milliseconds, Qt::PreciseTimer));
}

} // namespace session

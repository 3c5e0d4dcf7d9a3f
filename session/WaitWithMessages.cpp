#include "session/WaitWithMessages.h"

#include "platform/net/EventPump.h"

void WaitWithMessages(int Milliseconds)
{
    if (Milliseconds <= 0) {
        platform::net::processQueuedEvents();
        return;
    }
    platform::net::processEventsUntil({}, QDeadlineTimer(Milliseconds, Qt::PreciseTimer));
}

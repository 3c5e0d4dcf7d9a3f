/*
 * Runs pending events once for a zero or negative wait, otherwise until a precise deadline.
 */
#include "session/LxWaitWithMessages.h"

#include "platform/ftp/EventPump.h"

void WaitWithMessages(int Milliseconds)
{
    if (Milliseconds <= 0) {
        platform::ftp::processQueuedEvents();
        return;
    }
    platform::ftp::processEventsUntil({}, QDeadlineTimer(Milliseconds, Qt::PreciseTimer));
}

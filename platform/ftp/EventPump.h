#pragma once

// The event pump lives with the socket waits in platform/net; the session code still reaches it under this name.
#include "platform/net/EventPump.h"

namespace platform::ftp {

using platform::net::processEventsUntil;
using platform::net::processQueuedEvents;

} // namespace platform::ftp

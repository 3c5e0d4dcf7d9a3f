#pragma once

#include "platform/crypto/orvancrypt/Socket.h"

#include <vector>

namespace orvancrypt {

// Accepts control connections on a local port and relays each, on a thread of its own, to the server.
class RelayServer
{
public:
    // Opens the local port and starts accepting on a thread that lives as long as the process. Returns the port,
    // or -1 when no port or thread can be had.
    static int start(std::vector<Endpoint> server);
};

} // namespace orvancrypt

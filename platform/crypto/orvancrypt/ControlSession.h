#pragma once

#include "platform/crypto/orvancrypt/Socket.h"

#include <vector>

namespace orvancrypt {

// One client's FTP control connection through the relay, with the passive data connections it opens.
class ControlSession
{
public:
    ControlSession(Socket client, std::vector<Endpoint> server);

    // Connects to the server and relays until either side closes. Blocks the calling thread; each passive data
    // connection gets a thread of its own, which gives up waiting for the client when this session ends.
    void run();

private:
    Socket m_client;
    std::vector<Endpoint> m_server;
};

} // namespace orvancrypt

#pragma once

#include "platform/crypto/orvancrypt/Socket.h"

namespace orvancrypt {

class StreamFilter;

// Copies bytes both ways between a client and a server connection until either side closes or fails; then sends
// on what is still buffered and closes both. Blocks the calling thread for the connection's life. Buffers a fixed
// amount per direction, so a transfer of any size passes without being held whole. serverToClient, when given,
// rewrites what the server sends.
void relayStreams(Socket client, Socket server, StreamFilter* serverToClient);

} // namespace orvancrypt

#pragma once

#include "platform/crypto/orvancrypt/Socket.h"

namespace orvancrypt {

class StreamFilter;

// Copies bytes both ways between a client and a server connection for the connection's life, blocking the calling
// thread. An orderly end of one side reaches the other side as an orderly end once the bytes before it are sent on,
// and the other direction goes on until it ends too; a reset or failure of either side resets both, so a receiver
// never takes a broken-off stream for a complete one. Unfiltered bytes move between the sockets through a pipe
// without being copied into this process; serverToClient, when given, rewrites what the server sends.
void relayStreams(Socket client, Socket server, StreamFilter* serverToClient);

} // namespace orvancrypt

#pragma once

// The stand-in for the maker's encrypting-proxy library, loaded by the programs with dlopen.
//
// It starts, inside the calling process, a relay on 127.0.0.1 that carries every FTP connection of the process to
// the service unchanged (no encryption): control connections, and the passive data connections that the relay
// announces in place of the server's in its rewritten 227 replies. The relay runs on threads of its own, so the
// caller needs no event loop, and it stays up until the process ends.

#define ORVANCRYPT_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Starts a relay to host ("name", "name:port" or "[address]:port"; port 21 when none is given) and returns the
// local port it listens on, or a negative number when the host cannot be resolved or no port can be opened.
// port and flag are kept for the counters below and otherwise unused. Each call starts a relay of its own.
ORVANCRYPT_EXPORT int startorvancrypt(const char* host, int port, int flag);

// Test aid: what the relays of this process have carried so far.
struct orvancrypt_counters
{
    long long control_connections; // control connections relayed to a server
    long long data_connections; // passive data connections relayed to a server
    long long open_connections; // relayed connections (of both kinds) not yet closed
    long long bytes_to_server;
    long long bytes_to_client;
    int last_port; // the port argument of the last startorvancrypt call
    int last_flag; // the flag argument of the last startorvancrypt call
};

ORVANCRYPT_EXPORT void orvancrypt_stats(struct orvancrypt_counters* counters);

#ifdef __cplusplus
}
#endif

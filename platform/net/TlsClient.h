#pragma once

#include "platform/net/SocketStream.h"

#include <QString>

#include <memory>

namespace platform::net {

// The client side of TLS over a connected, non-blocking SocketStream (OpenSSL behind it). The server's certificate
// must chain to the system's trust store (OpenSSL's defaults, which honour SSL_CERT_FILE and SSL_CERT_DIR) and name
// the host the user gave (a host name, or an IP address in its subject's alternative names); anything else ends the
// handshake with an error that names the host.
//
// Never blocks: each call does what the socket allows and, when it must wait, fails with EAGAIN and says in
// wantedEvents() what to wait for (a read may need the socket writable, and the other way round). The socket is
// borrowed and must outlive the client; every byte goes through SocketStream, so a peer that went away is an error,
// never a SIGPIPE. Used by one thread at a time.
class TlsClient
{
public:
    enum class Step {
        Done,
        Wait, // wait for wantedEvents(), then call again
        Failed, // errorText() says why
    };

    // host: the name the certificate must carry, as the user gave it (an IPv6 address with or without brackets).
    TlsClient(SocketStream& socket, const QString& host);
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // Runs the handshake as far as the socket allows.
    Step handshake();

    // As SocketStream's: bytes read, 0 at the end of the stream, -1 with *error (EAGAIN: wait for wantedEvents();
    // EPROTO: the TLS layer failed, errorText() says how).
    qint64 read(char* buffer, qint64 size, int* error);
    qint64 write(const char* buffer, qint64 size, int* error);

    // POLLIN or POLLOUT: what the last call that had to wait is waiting for.
    short wantedEvents() const;

    // Sends the closing alert when the socket takes it at once; the connection itself is the caller's to close.
    void close();

    QString errorText() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::net

#pragma once

#include <QString>

#include <sys/socket.h>

namespace platform::net {

// One non-blocking TCP socket (POSIX). Owns its descriptor; move-only. Used by one thread at a
// time; waiting is IoWaiter's business.
class SocketStream
{
public:
    SocketStream() = default;
    ~SocketStream();
    SocketStream(SocketStream&& other) noexcept;
    SocketStream& operator=(SocketStream&& other) noexcept;
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Starts a non-blocking connect; 0, or the errno that ended it at once. When it returns 0 the
    // socket is connecting: wait until it is writable, then ask connectResult().
    int beginConnect(const sockaddr* address, socklen_t length);
    // 0 once the connect has succeeded, else its errno.
    int connectResult() const;

    // For a connection of commands and answers (FTP control, IMAP, SMTP): every read first asks the system to
    // acknowledge what has arrived at once. A server whose answer comes in two writes holds the second back (Nagle)
    // until the first is acknowledged, and a delayed acknowledgement costs up to 40 ms per answer. Linux drops back
    // to delayed acknowledgements by itself, hence before each read again.
    void setQuickAck(bool on) { m_quickAck = on; }

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Bytes read, 0 at the end of the stream, -1 with *error set (EAGAIN: nothing there yet).
    qint64 read(char* buffer, qint64 size, int* error);
    // Bytes written (maybe fewer than size), -1 with *error set (EAGAIN: the send buffer is full).
    qint64 write(const char* buffer, qint64 size, int* error);

    // Bytes written but not yet acknowledged by the peer, -1 when unknown.
    qint64 unsentBytes() const;

    bool peerAddress(sockaddr_storage* address, socklen_t* length) const;

    // No more writes: the data already written still goes out, then FIN; reading goes on.
    void shutdownWrite();
    // Ends the stream normally: data already written still goes out, then FIN.
    void close();
    // Ends the stream with a reset, so that the peer sees an error rather than a clean end.
    void closeAbortive();

    // The system's text for an errno value (thread-safe).
    static QString errorText(int error);

private:
    int m_fd = -1;
    bool m_quickAck = false;
};

} // namespace platform::net

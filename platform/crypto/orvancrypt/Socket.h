#pragma once

#include <sys/socket.h>

#include <vector>

namespace orvancrypt {

// A socket address as the system calls take it.
struct Endpoint
{
    sockaddr_storage address {};
    socklen_t length = 0;

    void setPort(int port);
};

// Owns one socket descriptor and closes it when destroyed. Move-only.
class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd)
        : m_fd(fd)
    {
    }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // A listening socket on 127.0.0.1 at a port the system chooses; invalid when none can be opened.
    static Socket listenOnLoopback();
    // The first of the endpoints that accepts a connection within the time-out (per endpoint); invalid when none.
    static Socket connectTo(const std::vector<Endpoint>& endpoints, int timeoutMs);

    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The local port, or -1.
    int localPort() const;
    bool peer(Endpoint* endpoint) const;
    // Sends a pending segment at once instead of waiting for more: FTP commands and replies are small.
    void setNoDelay();
    bool setNonBlocking();
    // Waits for one connection on a listening socket, giving up when the time-out passes or cancelFd (an eventfd)
    // becomes readable.
    Socket acceptOne(int timeoutMs, int cancelFd) const;
    void close();

private:
    int m_fd = -1;
};

} // namespace orvancrypt

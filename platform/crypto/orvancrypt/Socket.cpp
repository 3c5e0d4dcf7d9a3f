/*
 * Wraps socket descriptors and the system calls that open, accept and query them. Failure is
 * reported by an invalid Socket, -1 or false, not by an exception. Early returns rely on the
 * destructor to close a half-opened socket, and moves hand the descriptor on so that it has one
 * owner.
 */
#include "platform/crypto/orvancrypt/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

namespace orvancrypt {

void Endpoint::setPort(int port)
{
    // The port sits in a different structure for each family, in network byte order; an address of
    // another family is left as it is.
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(static_cast<uint16_t>(port));
    else if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(static_cast<uint16_t>(port));
}

Socket::Socket(Socket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this check, assigning a socket to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Socket::~Socket()
{
    close();
}

void Socket::close()
{
    // m_fd is cleared as the descriptor is given up, so a second close, or the destructor after
    // it, cannot hit a number the system has since reused.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Socket Socket::listenOnLoopback()
{
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isValid())
        return {};
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; localPort reads back which one it was.
    address.sin_port = 0;
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(socket.fd(), SOMAXCONN) != 0)
        return {};
    return socket;
}

Socket Socket::connectTo(const std::vector<Endpoint>& endpoints, int timeoutMs)
{
    for (const Endpoint& endpoint : endpoints) {
        // Non-blocking, so that connect returns at once and the poll below sets the time limit.
        // Three silent endpoints at 5000 ms each can take 15 s in all.
        Socket socket(::socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.isValid())
            continue;
        int result = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length);
        if (result != 0 && errno == EINPROGRESS) {
            pollfd waiting { socket.fd(), POLLOUT, 0 };
            do
                result = ::poll(&waiting, 1, timeoutMs);
            while (result < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
            // Writable means only that the attempt has finished. SO_ERROR tells whether it
            // succeeded; a poll result of 0 is the time-out.
            if (result == 1 && ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                result = 0;
            else
                result = -1;
        }
        if (result != 0)
            continue;
        // The callers work with blocking calls or their own poll loop; they set what they need.
        const int flags = ::fcntl(socket.fd(), F_GETFL);
        if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            continue;
        return socket;
    }
    return {};
}

int Socket::localPort() const
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

bool Socket::peer(Endpoint* endpoint) const
{
    // getpeername reads length as the room available and overwrites it with the size of the
    // address.
    endpoint->length = sizeof endpoint->address;
    return ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&endpoint->address), &endpoint->length) == 0;
}

void Socket::setNoDelay()
{
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool Socket::setNonBlocking()
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    // Adds the flag to those already set, since F_SETFL replaces the whole set.
    return flags >= 0 && ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

Socket Socket::acceptOne(int timeoutMs, int cancelFd) const
{
    // poll skips a negative descriptor, so a cancelFd of -1 leaves just the time-out.
    pollfd waiting[2] = { { m_fd, POLLIN, 0 }, { cancelFd, POLLIN, 0 } };
    int result;
    do
        result = ::poll(waiting, 2, timeoutMs);
    while (result < 0 && errno == EINTR);
    if (result <= 0 || !(waiting[0].revents & POLLIN))
        return {};
    // A failed accept4 gives -1, which makes the returned Socket invalid. The accepted socket is a
    // blocking one.
    return Socket(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
}

} // namespace orvancrypt
